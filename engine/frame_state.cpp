/*
 * Defines the shared frame values, which start out at zero.
 */
#include "engine/frame_state.h"

int32_t DemoClock = 0;
float Spectrum[SpectrumSize] = {};
