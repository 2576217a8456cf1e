/*
 * One Mersenne Twister serves the whole process. It stays default-seeded until Randomize reseeds
 * it.
 */
#include "Random.h"

#include <random>

namespace {

std::mt19937& Generator()
{
    static std::mt19937 generator;
    return generator;
}

} // namespace

void Randomize()
{
    Generator().seed(std::random_device{}());
}

int Random(int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(Generator());
}
