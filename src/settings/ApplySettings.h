#pragma once

class TForm2;
class TIniFile;

// What start-up applies before first showing the uptime window: digits-only mode, place,
// size and opacity. Malformed numbers read as their defaults; nothing here raises.
void ApplyStoredPlacement(TForm2& form, const TIniFile& settingsIni);

// What start-up applies after the window is shown: text colour, background, font face, size
// and style, in that order. Raises ConvertError at the first value that does not convert,
// leaving what was applied before it.
void ApplyStoredLook(TForm2& form, const TIniFile& settingsIni);
