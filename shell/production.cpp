// production.cpp — every object of the production, built in a fixed order behind the
// loading screen and freed at the end.
#include "shell/production.h"

#include <string>
#include <vector>

#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "engine/worker_crew.h"
#include "scenes/production_objects.h"
#include "scenes/scene_table.h"
#include "shell/loading_screen.h"
#include "shell/picture_queue.h"

namespace {
constexpr int32_t ProductionLength = 101700;  // ms: the soundtrack's end
constexpr int CheckerSize = 256;

constexpr const char* PeopleFile = "data/people.hwl";
constexpr const char* PeopleMaskFile = "data/people_alpha.hwl";
constexpr const char* FlareFiles[] = {"data/flare.hwl", "data/flare_big.hwl", "data/glare.hwl"};
// Decoding threads at most, however many cores there are.
constexpr unsigned MaxDecodeWorkers = 4;

// A caption plate: its own blue channel becomes its alpha, so black is see-through. Uploaded
// once, with its alpha.
TextureObject* LoadSelfMasked(const std::string& file) {
  TextureObject* texture = LoadQueuedPicture(file, 4, false);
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

const CaptionGroup CaptionGroups[] = {
    {"text1", &Text1[1], TextCount1, 0.2},       {"text2", &Text2[1], TextCount2, 0.3},
    {"text3", &Text3[1], TextCount3, 0.4},       {"text4", &Text4, 1, -1},
    {"text5", &Text5, 1, -1},                    {"text6", &Text6, 1, 0.5},
    {"text7", &Text7[1], TextCount7To10, 0.6},   {"text8", &Text8[1], TextCount7To10, 0.7},
    {"text9", &Text9[1], TextCount7To10, 0.8},   {"text10", &Text10[1], TextCount7To10, 0.9},
};

std::string PlateFile(const CaptionGroup& group, int n) {
  return std::string("data/") + group.prefix + "_" + std::to_string(n) + ".hwl";
}

void LoadGroup(const CaptionGroup& group) {
  for (int n = 1; n <= group.count; ++n) group.first[n - 1] = LoadSelfMasked(PlateFile(group, n));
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

std::vector<std::string> StartupPictureFiles() {
  std::vector<std::string> files = {LoadingPictureFile, PeopleFile, PeopleMaskFile};
  for (const CaptionGroup& group : CaptionGroups)
    for (int n = 1; n <= group.count; ++n) files.push_back(PlateFile(group, n));
  files.insert(files.end(), std::begin(FlareFiles), std::end(FlareFiles));
  return files;
}

void StartDecodingStartupPictures() {
  // One core stays with the main thread (window, uploads, progress frames) and the GL
  // driver's rasteriser threads; the main thread also decodes a picture itself when it
  // needs it before a worker took it.
  const unsigned cores = unsigned(WorkerCrewSize());
  const unsigned spare = cores > 1 ? cores - 1 : 1;
  const unsigned workers = spare > MaxDecodeWorkers ? MaxDecodeWorkers : spare;
  StartPictureDecoding(StartupPictureFiles(), int(workers));
}

void CreateProductionSchedule() {
  for (int n = 1; n <= SceneCount; ++n) {
    const SceneInfo& scene = SceneTable[n - 1];
    Modules[n] = CreateSceneModule(scene.name, scene.start, scene.render, scene.update);
  }
  Timelines[1] = CreateTimeline("Timeline1", ProductionLength);
}

std::vector<std::string> ProductionPictureFiles() {
  std::vector<std::string> files = StartupPictureFiles();
  files.erase(files.begin());  // the loading picture is gone once the show plays
  return files;
}

bool ReloadProductionPicture(const std::string& file, std::string* error) {
  for (const CaptionGroup& group : CaptionGroups) {
    for (int n = 1; n <= group.count; ++n) {
      if (PlateFile(group, n) != file) continue;
      TextureObject* plate = group.first[n - 1];
      if (!ReplaceTexturePicture(plate, DecodePicture(file.c_str()), file, error)) return false;
      SetAlpha(plate->image, 255);
      CopyAlpha(plate->image, plate->image);
      ReuploadTexture(plate);
      return true;
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (file != FlareFiles[i]) continue;
    TextureObject* flare = i == 0 ? FlareTexture : i == 1 ? FlareBigTexture : GlareTexture;
    if (!ReplaceTexturePicture(flare, DecodePicture(file.c_str()), file, error)) return false;
    ReuploadTexture(flare);
    return true;
  }
  if (file == PeopleFile || file == PeopleMaskFile) {
    // One texture holds both: the portrait's colours and the mask's blue as alpha.
    DecodedPicture maskPicture = DecodePicture(PeopleMaskFile);
    if (maskPicture.ioFailed || !maskPicture.decodable || maskPicture.header.height == 0) {
      *error = maskPicture.ioFailed ? maskPicture.ioText : std::string(PeopleMaskFile) + ": Could not load Texture";
      return false;
    }
    if (!ReplaceTexturePicture(PeopleTexture, DecodePicture(PeopleFile), PeopleFile, error)) return false;
    TextureImage mask{int32_t(maskPicture.header.width), int32_t(maskPicture.header.height), 4,
                      maskPicture.pixels.data()};
    SetAlpha(PeopleTexture->image, 255);
    CopyAlpha(PeopleTexture->image, mask);
    ReuploadTexture(PeopleTexture);
    return true;
  }
  *error = file + ": the production uses no such picture";
  return false;
}

bool ReloadCheckerTexture(std::string* error) {
  return RegenerateTexture(CheckerTexture, CheckerTextureFile, error);
}

void LoadProduction() {
  CreateProductionSchedule();
  // The script names modules and timelines, so it comes after both.
  LoadScript("script.dlx");
  ShowProgress(0.1);

  CheckerTexture = GenerateTexture(CheckerTextureFile, CheckerSize, 3, false);
  Particles150 = CreateParticleSystem(150);
  Particles400 = CreateParticleSystem(400);
  Particles200 = CreateParticleSystem(200);
  Particles600 = CreateParticleSystem(600);
  Particles2000 = CreateParticleSystem(2000);

  // The portrait is uploaded once, with its alpha; the mask only lends its blue.
  PeopleTexture = LoadQueuedPicture(PeopleFile, 4, false);
  TextureObject* mask = LoadQueuedPicture(PeopleMaskFile, 4, false);
  SetAlpha(PeopleTexture->image, 255);
  CopyAlpha(PeopleTexture->image, mask->image);
  UploadTexture(PeopleTexture);
  FreeTexture(mask);
  ShowProgress(0.15);

  for (const CaptionGroup& group : CaptionGroups) {
    LoadGroup(group);
    if (group.progressAfter >= 0) ShowProgress(group.progressAfter);
  }

  FlareTexture = LoadQueuedTexture(FlareFiles[0], 3, true);
  FlareBigTexture = LoadQueuedTexture(FlareFiles[1], 3, true);
  GlareTexture = LoadQueuedTexture(FlareFiles[2], 3, true);
  ShowProgress(0.95);
  // Every picture has been taken; the workers are done.
  StopPictureDecoding();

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
