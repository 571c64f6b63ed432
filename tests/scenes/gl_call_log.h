// gl_call_log.h — what a routine hands to OpenGL between glBegin and glEnd, as it hands it.
//
// The test program defines glBegin, glVertex3f, glTexCoord2f and glNormal3f itself, so
// the code linked into it calls these first; each one notes the call while a log is open and
// then passes it on to the driver, so the frame is drawn as usual. Vertices are the raw
// arguments, before any matrix.
#pragma once
#include <GL/gl.h>

#include <vector>

struct LoggedVertex {
  float x, y, z;
  float s, t;        // the texture coordinate current at the vertex
  float nx, ny, nz;  // the normal current at the vertex
};

struct LoggedPrimitive {
  GLenum mode;
  std::vector<LoggedVertex> vertices;  // glVertex3f calls only
};

void GlLogOpen();
std::vector<LoggedPrimitive> GlLogClose();
