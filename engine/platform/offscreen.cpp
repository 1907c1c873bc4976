// OpenGL ES with no display: Mesa's surfaceless EGL platform. The context is made
// without a surface (EGL_KHR_surfaceless_context); the renderer draws into its own
// framebuffer object, so nothing else is needed.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/window.h"

namespace engine {
namespace {

bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)); p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

std::string eglErrorText(const char* what) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " failed (EGL error 0x%04x)", unsigned(eglGetError()));
  return std::string(what) + buf;
}

// One display per process: initialising it again for every surface is slow with Mesa,
// and terminating it while another surface lives would pull the rug from under it.
EGLDisplay display = EGL_NO_DISPLAY;

EGLDisplay sharedDisplay(std::string& error) {
  if (display != EGL_NO_DISPLAY) return display;
  const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!hasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
    error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
    return EGL_NO_DISPLAY;
  }
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    error = "EGL has no eglGetPlatformDisplayEXT";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
    error = eglErrorText("eglInitialize on the surfaceless platform");
    return EGL_NO_DISPLAY;
  }
  display = d;
  return display;
}

// The driver keeps caches in its own globals for the life of the process. Ending the
// display unloads it, and the leak checker would then see those caches as lost: keep
// every loaded driver mapped to the end.
int pinDriver(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

}  // namespace

std::unique_ptr<OffscreenSurface> OffscreenSurface::create(int width, int height, std::string& error) {
  std::unique_ptr<OffscreenSurface> s(new OffscreenSurface());
  s->width_ = width > 0 ? width : 1;
  s->height_ = height > 0 ? height : 1;
  EGLDisplay d = sharedDisplay(error);
  if (d == EGL_NO_DISPLAY) return nullptr;
  s->display_ = d;
  if (!hasExtension(eglQueryString(d, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    error = "EGL display cannot make a context current without a surface";
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    error = eglErrorText("eglBindAPI(OpenGL ES)");
    return nullptr;
  }
  const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglChooseConfig(d, attribs, &config, 1, &count) && count > 0) s->config_ = config;
  if (!s->makeContext(error)) return nullptr;
  return s;
}

void OffscreenSurface::releaseDisplay() {
  if (display == EGL_NO_DISPLAY) return;
  dl_iterate_phdr(pinDriver, nullptr);
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(display);
  eglReleaseThread();
  display = EGL_NO_DISPLAY;
}

bool OffscreenSurface::makeContext(std::string& error) {
  const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext ctx = eglCreateContext(display_, config_ ? EGLConfig(config_) : EGL_NO_CONFIG_KHR,
                                    EGL_NO_CONTEXT, ctxAttribs);
  if (ctx == EGL_NO_CONTEXT) {
    error = eglErrorText("eglCreateContext(OpenGL ES 3.0)");
    return false;
  }
  context_ = ctx;
  if (!makeCurrent()) {
    error = eglErrorText("eglMakeCurrent without a surface");
    eglDestroyContext(display_, ctx);
    context_ = nullptr;
    return false;
  }
  ++generation_;
  return true;
}

OffscreenSurface::~OffscreenSurface() {
  if (context_) {
    if (eglGetCurrentContext() == EGLContext(context_))
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, EGLContext(context_));
  }
}

bool OffscreenSurface::makeCurrent() {
  if (!context_) return false;
  if (eglGetCurrentContext() == EGLContext(context_)) return true;
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGLContext(context_)) == EGL_TRUE;
}

void OffscreenSurface::present() {
  // Nothing is shown; waiting here makes a frame's cost land in that frame.
  glFinish();
}

bool OffscreenSurface::recreateContext() {
  if (context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, EGLContext(context_));
    context_ = nullptr;
  }
  std::string error;
  if (!makeContext(error)) {
    logLine("Offscreen graphics context could not be made again: ", error);
    return false;
  }
  return true;
}

void OffscreenSurface::resize(int width, int height) {
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
}

}  // namespace engine
