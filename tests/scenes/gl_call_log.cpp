// gl_call_log.cpp — the interposed immediate-mode entry points.
#include "tests/scenes/gl_call_log.h"

#include <dlfcn.h>

namespace {
bool logging = false;
std::vector<LoggedPrimitive> primitives;
// OpenGL keeps the current texture coordinate and normal between primitives, so these are tracked
// even while no log is open. Their starting values are OpenGL's own: (0, 0) and (0, 0, 1).
float texS = 0, texT = 0, normalX = 0, normalY = 0, normalZ = 1;

// The driver's own entry point of that name: the next definition after this program's.
template <typename Proc>
Proc Driver(const char* name) {
  // RTLD_NEXT skips this program's definition; a plain lookup could find the wrapper itself and
  // recurse without end.
  return reinterpret_cast<Proc>(dlsym(RTLD_NEXT, name));
}
}  // namespace

void GlLogOpen() {
  primitives.clear();
  logging = true;
}

std::vector<LoggedPrimitive> GlLogClose() {
  logging = false;
  // The moved-from list is not relied on again until GlLogOpen clears it.
  return std::move(primitives);
}

extern "C" {
void glBegin(GLenum mode) {
  static auto driver = Driver<void (*)(GLenum)>("glBegin");
  if (logging) primitives.push_back({mode, {}});
  driver(mode);
}

void glTexCoord2f(GLfloat s, GLfloat t) {
  static auto driver = Driver<void (*)(GLfloat, GLfloat)>("glTexCoord2f");
  texS = s;
  texT = t;
  driver(s, t);
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  static auto driver = Driver<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
  normalX = x;
  normalY = y;
  normalZ = z;
  driver(x, y, z);
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  static auto driver = Driver<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
  // A vertex belongs to the latest glBegin. If the log was opened in the middle of a primitive,
  // there is none yet and the vertex is left out.
  if (logging && !primitives.empty())
    primitives.back().vertices.push_back({x, y, z, texS, texT, normalX, normalY, normalZ});
  driver(x, y, z);
}
}
