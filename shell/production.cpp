// production.cpp — every object of the production, built in a fixed order behind the
// loading screen and freed at the end.
#include "shell/production.h"

#include <string>

#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "scenes/production_objects.h"
#include "scenes/scene_table.h"
#include "shell/loading_screen.h"

namespace {
constexpr int32_t ProductionLength = 101700;  // ms: the soundtrack's end
constexpr int CheckerSize = 256;

// A caption plate: its own blue channel becomes its alpha, so black is see-through.
TextureObject* LoadSelfMasked(const std::string& file) {
  TextureObject* texture = LoadTexture(file.c_str(), 4, false);
  SetAlpha(texture->image, 255);
  CopyAlpha(texture->image, texture->image);
  UploadTexture(texture);
  return texture;
}

// The caption groups in file order. Plate n of a group is file "data/PREFIX_n.hwl" and lands
// in first[n - 1]; each plate is finished before the next file is opened.
struct CaptionGroup {
  const char* prefix;
  TextureObject** first;
  int count;
  double progressAfter;  // < 0: the group shares its progress frame with the next
};

void LoadGroup(const CaptionGroup& group) {
  for (int n = 1; n <= group.count; ++n)
    group.first[n - 1] = LoadSelfMasked(std::string("data/") + group.prefix + "_" +
                                        std::to_string(n) + ".hwl");
}

void FreeSeries(TextureObject** plates, int count) {
  for (int n = 1; n <= count; ++n) {
    FreeTexture(plates[n]);
    plates[n] = nullptr;
  }
}

void FreeOne(TextureObject*& texture) {
  FreeTexture(texture);
  texture = nullptr;
}
}  // namespace

void LoadProduction() {
  for (int n = 1; n <= SceneCount; ++n) {
    const SceneInfo& scene = SceneTable[n - 1];
    Modules[n] = CreateSceneModule(scene.name, scene.start, scene.render, scene.update);
  }
  Timelines[1] = CreateTimeline("Timeline1", ProductionLength);
  // The script names modules and timelines, so it comes after both.
  LoadScript("script.dlx");
  ShowProgress(0.1);

  CheckerTexture = GenerateTexture("data/redcheckers.tex", CheckerSize, 3, false);
  Particles150 = CreateParticleSystem(150);
  Particles400 = CreateParticleSystem(400);
  Particles200 = CreateParticleSystem(200);
  Particles600 = CreateParticleSystem(600);
  Particles2000 = CreateParticleSystem(2000);

  PeopleTexture = LoadTexture("data/people.hwl", 4, false);
  TextureObject* mask = LoadTexture("data/people_alpha.hwl", 4, false);
  SetAlpha(PeopleTexture->image, 255);
  CopyAlpha(PeopleTexture->image, mask->image);
  UploadTexture(PeopleTexture);
  FreeTexture(mask);
  ShowProgress(0.15);

  const CaptionGroup groups[] = {
      {"text1", &Text1[1], TextCount1, 0.2},       {"text2", &Text2[1], TextCount2, 0.3},
      {"text3", &Text3[1], TextCount3, 0.4},       {"text4", &Text4, 1, -1},
      {"text5", &Text5, 1, -1},                    {"text6", &Text6, 1, 0.5},
      {"text7", &Text7[1], TextCount7To10, 0.6},   {"text8", &Text8[1], TextCount7To10, 0.7},
      {"text9", &Text9[1], TextCount7To10, 0.8},   {"text10", &Text10[1], TextCount7To10, 0.9},
  };
  for (const CaptionGroup& group : groups) {
    LoadGroup(group);
    if (group.progressAfter >= 0) ShowProgress(group.progressAfter);
  }

  FlareTexture = LoadTexture("data/flare.hwl", 3, true);
  FlareBigTexture = LoadTexture("data/flare_big.hwl", 3, true);
  GlareTexture = LoadTexture("data/glare.hwl", 3, true);
  ShowProgress(0.95);

  MainCamera = CreateCamera(0, 0, 0, 0, 0, -1, 0, 1, 0);
}

void FreeProduction() {
  for (int n = 1; n <= SceneCount; ++n) {
    FreeSceneModule(Modules[n]);
    Modules[n] = nullptr;
  }
  FreeTimeline(Timelines[1]);
  Timelines[1] = nullptr;
  FreeParticleSystem(Particles400);
  Particles400 = nullptr;

  FreeOne(FlareTexture);
  FreeSeries(Text1, TextCount1);
  FreeSeries(Text2, TextCount2);
  FreeSeries(Text3, TextCount3);
  FreeOne(Text4);
  FreeOne(Text5);
  FreeOne(Text6);
  FreeSeries(Text7, TextCount7To10);
  FreeSeries(Text8, TextCount7To10);
  FreeSeries(Text9, TextCount7To10);
  FreeSeries(Text10, TextCount7To10);
  FreeOne(FlareBigTexture);
  FreeOne(GlareTexture);

  // What the fixed order above leaves out is released too, so a leak checker sees nothing.
  for (ParticleSystem** system : {&Particles150, &Particles200, &Particles600, &Particles2000}) {
    FreeParticleSystem(*system);
    *system = nullptr;
  }
  FreeOne(PeopleTexture);
  FreeGeneratedTexture(CheckerTexture);
  CheckerTexture = nullptr;
  FreeCamera(MainCamera);
  MainCamera = nullptr;
}
