#include "session/yes_setting.h"

#include <limits>

namespace nrover {

bool isYes(std::string_view value) {
    return value == "Y" || value == "y";
}

long leadingNumber(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && value[i] == ' ')
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // Accumulated towards the sign's side so that the most negative value fits
    // too; a number too long for a long stops at the nearest bound.
    constexpr long maxValue = std::numeric_limits<long>::max();
    constexpr long minValue = std::numeric_limits<long>::min();
    long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        const int digit = value[i] - '0';
        if (negative) {
            if (n < (minValue + digit) / 10) return minValue;
            n = n * 10 - digit;
        } else {
            if (n > (maxValue - digit) / 10) return maxValue;
            n = n * 10 + digit;
        }
    }
    return n;
}

} // namespace nrover
