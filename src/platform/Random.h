#pragma once

// The process's pseudo-random generator. Randomize seeds it from the system's entropy; the
// program calls it once at start-up.
void Randomize();

// A whole number from 0 to bound - 1 (bound at least 1).
int Random(int bound);
