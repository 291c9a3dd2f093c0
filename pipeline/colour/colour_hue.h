// Hue of an RGB colour by the six-sector rule shared by the saturation model
// and the white amount.
#pragma once

namespace qvr {

// Returns the hue in degrees (0 to 360) of a colour that is not grey; with
// Int = int every quotient truncates, with Int = double nothing does.
// Ties: R < G and B < G -> G is the maximum; R >= G and B < R -> R; else B.
template <typename Num>
inline Num sectorHue(int r, int g, int b) {
  if (r < g && b < g) {  // maximum G
    const int min = r < b ? r : b;
    const Num d = static_cast<Num>(g - min);
    return b > r ? Num(120) + Num(60 * (b - r)) / d : Num(120) - Num(60 * (r - b)) / d;
  }
  if (r >= g && b < r) {  // maximum R
    const int min = g < b ? g : b;
    const Num d = static_cast<Num>(r - min);
    return g >= b ? Num(60 * (g - b)) / d : Num(360) - Num(60 * (b - g)) / d;
  }
  const int min = r < g ? r : g;  // maximum B
  const Num d = static_cast<Num>(b - min);
  return r < g ? Num(240) - Num(60 * (g - r)) / d : Num(240) + Num(60 * (r - g)) / d;
}

}  // namespace qvr
