/*
 * Gives the scenes' shared object pointers their single definition; all start null, so nothing may
 * dereference them until start-up has filled them in.
 */
#include "scenes/production_objects.h"

TextureObject* PeopleTexture = nullptr;
TextureObject* Text1[TextCount1 + 1] = {};
TextureObject* Text2[TextCount2 + 1] = {};
TextureObject* Text3[TextCount3 + 1] = {};
TextureObject* Text4 = nullptr;
TextureObject* Text5 = nullptr;
TextureObject* Text6 = nullptr;
// Scene 11's caption table stores the addresses of these slots, not their contents, so it can be
// initialised while they are still null.
TextureObject* Text7[TextCount7To10 + 1] = {};
TextureObject* Text8[TextCount7To10 + 1] = {};
TextureObject* Text9[TextCount7To10 + 1] = {};
TextureObject* Text10[TextCount7To10 + 1] = {};
TextureObject* FlareTexture = nullptr;
TextureObject* FlareBigTexture = nullptr;
TextureObject* GlareTexture = nullptr;
GeneratedTexture* CheckerTexture = nullptr;

ParticleSystem* Particles150 = nullptr;
// Scene 11 indexes its records from 1 to 400 inclusive, so record 400 must exist.
ParticleSystem* Particles400 = nullptr;
ParticleSystem* Particles200 = nullptr;
ParticleSystem* Particles600 = nullptr;
ParticleSystem* Particles2000 = nullptr;

Camera* MainCamera = nullptr;
