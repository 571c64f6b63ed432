// portrait.h — the portrait's mask and the loading picture's title.
#pragma once
#include <string>

#include "tools/captions/font.h"
#include "tools/captions/picture.h"

// A soft oval: white inside, black outside, with a smooth falloff. Centre and radii are
// fractions of the side; softness is the width of the falloff as a fraction of the radius.
struct OvalMask {
  double cx = 0.5, cy = 0.5, rx = 0.4, ry = 0.45, softness = 0.25;
};
Picture PortraitMask(int size, const OvalMask& oval);

// The loading picture: the motif (RGB) faded out towards its rim, darkened behind the title,
// and the title's lines drawn in white with a soft glow. The production shows its blue channel
// as opacity over a dark red background, so white letters stand solid and the motif's copper
// tones show through part way.
Picture TitlePicture(const Picture& motif, const Font& font, const std::string& title);
