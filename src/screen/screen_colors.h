#pragma once
// The text colours the screen uses, by their text-mode numbers.
namespace nrover {

inline constexpr int colorBlack = 0;
inline constexpr int colorBlue = 1;
inline constexpr int colorLightGrey = 7;
inline constexpr int colorLightCyan = 11;
inline constexpr int colorYellow = 14;

} // namespace nrover
