// lights.cpp — the sprites are sums of radial and streak profiles, tinted and windowed.
#include "tools/pictures/lights.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

// 1 in the middle, falling to exactly 0 at radius `edge` (a fraction of the half side) and
// staying 0 beyond: the window every sprite is multiplied by.
double RimWindow(double radius, double edge) {
  double u = radius / edge;
  if (u >= 1.0) return 0.0;
  double w = 1.0 - u * u;
  return w * w;
}

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Calls shade(x, y) with coordinates in -1..1 (pixel centres) and writes the result.
template <typename Shade>
Picture Render(int size, Shade shade) {
  Picture p;
  PictureCreate(p, size, size, 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double u = (x + 0.5) / size * 2.0 - 1.0, v = (y + 0.5) / size * 2.0 - 1.0;
      Rgb c = shade(u, v);
      uint8_t* px = PicturePixel(p, x, y);
      px[0] = ToByte(c.r);
      px[1] = ToByte(c.g);
      px[2] = ToByte(c.b);
    }
  }
  return p;
}

// Hot light desaturates towards white: the core is white, the fringe keeps the tint.
Rgb Tint(double energy, Rgb tint) {
  double white = std::clamp(energy - 0.6, 0.0, 1.0) * 0.9;
  return Rgb{energy * (tint.r + (1 - tint.r) * white), energy * (tint.g + (1 - tint.g) * white),
             energy * (tint.b + (1 - tint.b) * white)};
}

// The rim of every sprite sits this far in from the picture's edge (as a fraction of the half
// side), leaving the outermost wavelet cells all black so the encoder keeps them exactly 0.
constexpr double kRim = 0.82;

}  // namespace

Picture LightGlow(int size) {
  const Rgb copper{1.0, 0.62, 0.30};
  return Render(size, [&](double u, double v) {
    double r = std::sqrt(u * u + v * v);
    double e = 0.95 * std::exp(-r * r / 0.03) + 0.5 * std::exp(-r * r / 0.16) +
               0.25 / (1.0 + r * r / 0.12);
    return Tint(e * RimWindow(r, kRim), copper);
  });
}

Picture LightStar(int size) {
  const Rgb gold{1.0, 0.78, 0.45};
  return Render(size, [&](double u, double v) {
    double r = std::sqrt(u * u + v * v);
    double angle = std::atan2(v, u);
    double e = 1.0 * std::exp(-r * r / 0.012) + 0.4 * std::exp(-r * r / 0.08) +
               0.12 / (1.0 + r * r / 0.1);
    for (int k = 0; k < 6; ++k) {
      double a = angle - k * kPi / 3.0 - kPi / 2.0;  // streak k points at 90 + 60k degrees
      double along = r * std::cos(a), across = r * std::sin(a);
      if (along <= 0) continue;
      double length = k % 2 == 0 ? 0.82 : 0.5;
      double width = 0.02 + 0.015 * along;
      double fade = std::max(0.0, 1.0 - along / length);
      e += 0.7 * fade * fade * std::exp(-across * across / (width * width));
    }
    return Tint(e * RimWindow(r, kRim), gold);
  });
}

Picture LightGlare(int size) {
  const Rgb amber{1.0, 0.7, 0.42};
  return Render(size, [&](double u, double v) {
    double r = std::sqrt(u * u + v * v);
    double e = 0.7 * std::exp(-r * r / 0.03) + 0.4 * std::exp(-r / 0.3) +
               0.5 * std::exp(-v * v / 0.0015) * std::exp(-u * u / 0.35);
    // A faint ring, as a lens would add around a bright light.
    double ring = (r - 0.55) / 0.035;
    e += 0.06 * std::exp(-ring * ring);
    return Tint(e * RimWindow(r, kRim), amber);
  });
}
