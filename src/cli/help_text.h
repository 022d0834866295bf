#pragma once
// What `nrover --help` prints, and the short usage an unknown option gets.
namespace nrover {

extern const char* const usageText;
extern const char* const helpText;

} // namespace nrover
