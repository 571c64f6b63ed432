// production_objects.h — the objects the production builds once at start-up for the scenes.
//
// Written only by LoadProduction and FreeProduction; scenes read them (and write particle
// records) during playback.
#pragma once
#include "engine/fx/camera.h"
#include "engine/fx/particles.h"
#include "image/texture.h"
#include "texgen/generated_texture.h"

constexpr int TextCount1 = 5, TextCount2 = 6, TextCount3 = 5, TextCount7To10 = 5;

extern TextureObject* PeopleTexture;
// Caption plates. Index 0 is unused so plate n of a series is TextK[n], as in the file names.
extern TextureObject* Text1[TextCount1 + 1];
extern TextureObject* Text2[TextCount2 + 1];
extern TextureObject* Text3[TextCount3 + 1];
extern TextureObject* Text4;
extern TextureObject* Text5;
extern TextureObject* Text6;
extern TextureObject* Text7[TextCount7To10 + 1];
extern TextureObject* Text8[TextCount7To10 + 1];
extern TextureObject* Text9[TextCount7To10 + 1];
extern TextureObject* Text10[TextCount7To10 + 1];
extern TextureObject* FlareTexture;
extern TextureObject* FlareBigTexture;
extern TextureObject* GlareTexture;
extern GeneratedTexture* CheckerTexture;

extern ParticleSystem* Particles150;
extern ParticleSystem* Particles400;
extern ParticleSystem* Particles200;
extern ParticleSystem* Particles600;
extern ParticleSystem* Particles2000;

extern Camera* MainCamera;
