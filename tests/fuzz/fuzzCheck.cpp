// fuzzFailure: the report of a broken promise.
#include "fuzzCheck.h"

#include <cstdlib>
#include <iostream>

void fuzzFailure(const std::string& what)
{
    std::cerr << "\n==== fuzz check failed: " << what << std::endl;
    std::abort();
}
