/*
 * Draws mpv's video into one of two off-screen textures on the scene graph's OpenGL context, and
 * saves window frames as PNG. create_context comes first; from then on mpv's update callback
 * raises a flag and wakes the owner, and render draws when that flag is up or the textures are
 * new. Since mpv and Qt Quick share one context, render saves the OpenGL state before mpv draws
 * and puts it back afterwards. release ends this by freeing the mpv context before the data its
 * callback uses. follow_frames ties such steps to the window's frame signals.
 */
#include "playback/render_slot.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QImage>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QQuickWindow>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "playback/mpv_player.h"

#ifndef GL_FRAMEBUFFER_SRGB
// OpenGL ES headers may lack these names, so the standard values are given where needed.
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#ifndef GL_SAMPLER_BINDING
#define GL_SAMPLER_BINDING 0x8919
#endif
#ifndef GL_VERTEX_ARRAY_BINDING
#define GL_VERTEX_ARRAY_BINDING 0x85B5
#endif
#ifndef GL_PIXEL_PACK_BUFFER
#define GL_PIXEL_PACK_BUFFER 0x88EB
#define GL_PIXEL_UNPACK_BUFFER 0x88EC
#define GL_PIXEL_PACK_BUFFER_BINDING 0x88ED
#define GL_PIXEL_UNPACK_BUFFER_BINDING 0x88EF
#endif
#ifndef GL_TEXTURE_BASE_LEVEL
#define GL_TEXTURE_BASE_LEVEL 0x813C
#define GL_TEXTURE_MAX_LEVEL 0x813D
#endif

namespace kr {

namespace {

void print_err_line(const std::string& line) {
  // The line goes out in one call with its newline and is flushed, so it shows at once even when
  // the stream is a buffered pipe.
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}
void print_out_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

void* gl_proc_address(const char* name) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  // Function addresses belong to a context, so without a current one on this thread there is
  // nothing to look up.
  if (!context || !name) return nullptr;
  return reinterpret_cast<void*>(context->getProcAddress(name));
}

namespace {

// mpv passes its own pointer first; it is not needed, because the current context answers.
void* mpv_gl_proc(void*, const char* name) { return gl_proc_address(name); }

// Entry points beyond OpenGL ES 2 (samplers, vertex arrays, pixel buffers) exist only on newer contexts.
bool has_gl3(QOpenGLContext* c) {
  const QSurfaceFormat f = c->format();
  if (c->isOpenGLES()) return f.majorVersion() >= 3;
  // Sampler objects joined desktop OpenGL last of these, in 3.3, while ES has them all from 3.0.
  // The pair compares major before minor, so 4.0 passes and 3.2 does not.
  return f.version() >= qMakePair(3, 3);
}

// What is read before mpv draws, so that it can be set again. Texture units 0 to 3 are covered.
// Fields that the context cannot answer keep their defaults and are not restored, so saving and
// restoring must be given the same `gl3`.
struct SavedGlState {
  std::array<GLint, 4> viewport{};
  GLint active_texture = GL_TEXTURE0;
  std::array<GLint, 4> textures{};
  std::array<GLint, 4> samplers{};
  std::array<GLboolean, 4> colour_mask{};
  GLint framebuffer = 0, program = 0, vertex_array = 0, array_buffer = 0, unpack_buffer = 0, pack_buffer = 0;
  GLint unpack_alignment = 4;
  GLboolean blend = GL_FALSE;
  GLint blend_src_rgb = 0, blend_dst_rgb = 0, blend_src_alpha = 0, blend_dst_alpha = 0;
  GLint blend_eq_rgb = 0, blend_eq_alpha = 0;
  GLboolean scissor = GL_FALSE, srgb = GL_FALSE, depth = GL_FALSE, stencil = GL_FALSE, cull = GL_FALSE;
};

SavedGlState save_gl_state(QOpenGLExtraFunctions& f, bool gl3) {
  SavedGlState s;
  f.glGetIntegerv(GL_VIEWPORT, s.viewport.data());
  f.glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active_texture);
  // Texture and sampler bindings are read for the active unit, so each unit is selected in turn.
  // The active unit is therefore read before the loop and set again after it.
  for (int unit = 0; unit < 4; ++unit) {
    f.glActiveTexture(GL_TEXTURE0 + unit);
    f.glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.textures[unit]);
    if (gl3) f.glGetIntegerv(GL_SAMPLER_BINDING, &s.samplers[unit]);
  }
  f.glActiveTexture(static_cast<GLenum>(s.active_texture));
  f.glGetBooleanv(GL_COLOR_WRITEMASK, s.colour_mask.data());
  f.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
  f.glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
  if (gl3) {
    f.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertex_array);
    f.glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.unpack_buffer);
    f.glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &s.pack_buffer);
  }
  f.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.array_buffer);
  f.glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpack_alignment);
  s.blend = f.glIsEnabled(GL_BLEND);
  f.glGetIntegerv(GL_BLEND_SRC_RGB, &s.blend_src_rgb);
  f.glGetIntegerv(GL_BLEND_DST_RGB, &s.blend_dst_rgb);
  f.glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blend_src_alpha);
  f.glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blend_dst_alpha);
  f.glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blend_eq_rgb);
  f.glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blend_eq_alpha);
  s.scissor = f.glIsEnabled(GL_SCISSOR_TEST);
  // OpenGL ES has no such switch in its core, and asking for it there would raise an OpenGL error;
  // the restore makes the same test.
  s.srgb = gl3 && !QOpenGLContext::currentContext()->isOpenGLES() ? f.glIsEnabled(GL_FRAMEBUFFER_SRGB) : GL_FALSE;
  s.depth = f.glIsEnabled(GL_DEPTH_TEST);
  s.stencil = f.glIsEnabled(GL_STENCIL_TEST);
  s.cull = f.glIsEnabled(GL_CULL_FACE);
  return s;
}

void set_enabled(QOpenGLExtraFunctions& f, GLenum cap, GLboolean on) {
  if (on) {
    f.glEnable(cap);
  } else {
    f.glDisable(cap);
  }
}

void restore_gl_state(const SavedGlState& s, QOpenGLExtraFunctions& f, bool gl3) {
  f.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(s.framebuffer));
  f.glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  for (int unit = 0; unit < 4; ++unit) {
    f.glActiveTexture(GL_TEXTURE0 + unit);
    f.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.textures[unit]));
    // glBindSampler takes the plain unit number, unlike glActiveTexture, which counts from
    // GL_TEXTURE0.
    if (gl3) f.glBindSampler(static_cast<GLuint>(unit), static_cast<GLuint>(s.samplers[unit]));
  }
  // Must follow the loop, which leaves unit 3 active.
  f.glActiveTexture(static_cast<GLenum>(s.active_texture));
  f.glUseProgram(static_cast<GLuint>(s.program));
  if (gl3) f.glBindVertexArray(static_cast<GLuint>(s.vertex_array));
  f.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s.array_buffer));
  if (gl3) {
    f.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(s.unpack_buffer));
    f.glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(s.pack_buffer));
  }
  f.glPixelStorei(GL_UNPACK_ALIGNMENT, s.unpack_alignment);
  set_enabled(f, GL_BLEND, s.blend);
  f.glBlendFuncSeparate(static_cast<GLenum>(s.blend_src_rgb), static_cast<GLenum>(s.blend_dst_rgb),
                        static_cast<GLenum>(s.blend_src_alpha), static_cast<GLenum>(s.blend_dst_alpha));
  f.glBlendEquationSeparate(static_cast<GLenum>(s.blend_eq_rgb), static_cast<GLenum>(s.blend_eq_alpha));
  set_enabled(f, GL_SCISSOR_TEST, s.scissor);
  if (gl3 && !QOpenGLContext::currentContext()->isOpenGLES()) set_enabled(f, GL_FRAMEBUFFER_SRGB, s.srgb);
  set_enabled(f, GL_DEPTH_TEST, s.depth);
  set_enabled(f, GL_STENCIL_TEST, s.stencil);
  set_enabled(f, GL_CULL_FACE, s.cull);
  f.glColorMask(s.colour_mask[0], s.colour_mask[1], s.colour_mask[2], s.colour_mask[3]);
}

std::string hex_status(GLenum status) {
  char buf[32];
  // Hexadecimal matches how OpenGL headers list these codes: 36054 prints as "0x8cd6".
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(status));
  return buf;
}

std::expected<TexturePair, std::string> create_video_textures(QOpenGLExtraFunctions& f, uint32_t w, uint32_t h) {
  // ensure_pairs calls this before render saves the full state, so the two bindings changed here
  // are kept and put back by the function itself.
  GLint old_texture = 0, old_framebuffer = 0;
  f.glGetIntegerv(GL_TEXTURE_BINDING_2D, &old_texture);
  f.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old_framebuffer);
  GLuint texture = 0;
  f.glGenTextures(1, &texture);
  if (texture == 0) return std::unexpected("Unable to create Texture object");
  f.glBindTexture(GL_TEXTURE_2D, texture);
  // Null data reserves the storage without filling it, so the contents are undefined until
  // something is drawn.
  f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
  // Only level 0 has storage, so the linear filter and the level range of 0 to 0 keep sampling
  // away from mipmaps that do not exist.
  f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  GLuint framebuffer = 0;
  f.glGenFramebuffers(1, &framebuffer);
  if (framebuffer == 0) {
    f.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old_texture));
    f.glDeleteTextures(1, &texture);
    return std::unexpected("Unable to create Framebuffer object");
  }
  f.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  f.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // The status is read while the new framebuffer is bound but judged after the old bindings are
  // back, so success and failure leave them alike.
  const GLenum status = f.glCheckFramebufferStatus(GL_FRAMEBUFFER);
  f.glClearColor(0, 0, 0, 1);
  f.glClear(GL_COLOR_BUFFER_BIT);
  f.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old_framebuffer));
  f.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old_texture));
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    f.glDeleteFramebuffers(1, &framebuffer);
    f.glDeleteTextures(1, &texture);
    return std::unexpected("framebuffer incomplete (" + hex_status(status) + ")");
  }
  return TexturePair{texture, framebuffer, w, h};
}

void delete_all(QOpenGLExtraFunctions& f, std::vector<TexturePair>& pairs) {
  for (TexturePair& p : pairs) {
    f.glDeleteFramebuffers(1, &p.framebuffer);
    f.glDeleteTextures(1, &p.texture);
  }
  // Emptying the list keeps a second call from deleting names that OpenGL may have given out
  // again.
  pairs.clear();
}

}  // namespace

// Grabs the window as drawn, so the interface is in the picture too. A grab or a write that fails
// ends in a printed line, not in an error to the caller.
void save_window_frame(QQuickWindow* window, const std::string& path) {
  QImage frame = window->grabWindow();
  if (frame.isNull()) return print_out_line("frame not saved: the window gave no picture");
  frame = frame.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < frame.height(); ++y) {
    uchar* row = frame.scanLine(y);
    // The format has four bytes per pixel with alpha last, so for x = 2 this sets byte 11. Full
    // alpha keeps see-through parts of the window from being see-through in the PNG.
    for (int x = 0; x < frame.width(); ++x) row[x * 4 + 3] = 255;
  }
  if (!frame.save(QString::fromStdString(path), "PNG")) {
    return print_out_line("frame not saved: the file " + path + " could not be written");
  }
  print_out_line("frame saved: " + path + " (" + std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                 ")");
}

std::optional<GlTable> load_gl_table() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context) return std::nullopt;
  // The functions pointer belongs to the context, so the table must not be used after that context
  // is gone.
  return GlTable{context->extraFunctions(), has_gl3(context)};
}

// mpv holds a raw pointer to this, so it lives on the heap at a fixed address until release has
// freed the mpv context. The flag is shared with the slot.
struct RenderSlot::UpdateContext {
  std::shared_ptr<std::atomic<bool>> new_frame;
  std::function<void()> wake;
};

namespace {

void on_mpv_update(void* raw) {
  auto* u = static_cast<RenderSlot::UpdateContext*>(raw);
  // mpv may call this from a thread of its own, hence the atomic. The flag is raised before the
  // wake, so whoever wakes finds it set.
  u->new_frame->store(true);
  if (u->wake) u->wake();
}

}  // namespace

// The flag starts down; the first drawing comes about because the textures are new.
RenderSlot::RenderSlot(RenderSlotTexts texts) : texts_(texts), new_frame_(std::make_shared<std::atomic<bool>>(false)) {}

RenderSlot::~RenderSlot() {
  // Normally released with the scene graph; the render context must go before its handle in any case.
  release(nullptr);
}

bool RenderSlot::create_context(mpv_handle* handle, std::function<void()> wake) {
  // A second call keeps the first handle and the first `wake`. The first call needs a current
  // OpenGL context, since mpv looks up its functions through it.
  if (context_) return true;
  mpv_opengl_init_params gl_init{&mpv_gl_proc, nullptr};
  char api[] = MPV_RENDER_API_TYPE_OPENGL;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, api},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl_init},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (const int rc = mpv_render_context_create(&context_, handle, params); rc < 0) {
    // Null again, so a later call can try once more and render does nothing until then.
    context_ = nullptr;
    print_err_line(std::string(texts_.context) + ": " + mpv_refused_detail(rc));
    return false;
  }
  // Must exist before the callback is registered, because mpv may call it from that moment on.
  update_ = std::make_unique<UpdateContext>(UpdateContext{new_frame_, std::move(wake)});
  mpv_render_context_set_update_callback(context_, &on_mpv_update, update_.get());
  return true;
}

void RenderSlot::delete_pairs(const GlTable& gl) { delete_all(*gl.gl, pairs_); }

bool RenderSlot::ensure_pairs(const GlTable& gl, uint32_t width, uint32_t height, bool& rebuilt) {
  rebuilt = false;
  // Both pairs are made with the same size, so looking at the first is enough. A change from
  // 1920x1080 to 1280x720 drops both and builds two new ones.
  if (pairs_.size() == 2 && pairs_[0].width == width && pairs_[0].height == height) return true;
  delete_pairs(gl);
  // Counts attempts, including those that fail below.
  ++surface_builds_;
  for (int i = 0; i < 2; ++i) {
    auto pair = create_video_textures(*gl.gl, width, height);
    if (!pair) {
      print_err_line(std::string(texts_.surface) + ": " + pair.error());
      // Both are made again on the next frame.
      delete_pairs(gl);
      return false;
    }
    pairs_.push_back(*pair);
  }
  rebuilt = true;
  return true;
}

// Answers the texture just drawn, or nothing when there is no new picture or no way to draw one.
std::optional<TexturePair> RenderSlot::render(QQuickWindow* window, const GlTable& gl, uint32_t width, uint32_t height,
                                              const std::function<void(const TexturePair&)>& observer) {
  if (!context_ || !window) return std::nullopt;
  bool rebuilt = false;
  if (!ensure_pairs(gl, width, height, rebuilt)) return std::nullopt;
  // Fresh pairs are drawn at once, without waiting for the next frame.
  const bool fresh = new_frame_->exchange(false);
  if (!rebuilt && !fresh) return std::nullopt;
  // Switches between 0 and 1, so mpv draws over the older texture and not the one handed out last.
  front_ = 1 - front_;
  const TexturePair pair = pairs_[static_cast<size_t>(front_)];
  QOpenGLExtraFunctions& f = *gl.gl;

  // No path may return between here and endExternalCommands, or Qt Quick would go on with mpv's
  // state.
  window->beginExternalCommands();
  const SavedGlState saved = save_gl_state(f, gl.gl3);
  // mpv draws on the context as it finds it: the scene graph's last blend (a text's constant-colour
  // blend tints the whole picture), scissor or depth state must not reach it.
  for (GLenum cap : {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE}) f.glDisable(cap);
  f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The final 0 tells mpv that the internal format is not given.
  mpv_opengl_fbo fbo{static_cast<int>(pair.framebuffer), static_cast<int>(pair.width), static_cast<int>(pair.height),
                     0};
  int flip_y = 0;
  // Drawing runs on the UI thread: waiting there for the frame's display time would stall every input
  // and every reader's question by up to a frame.
  int block_for_target_time = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
      {MPV_RENDER_PARAM_FLIP_Y, &flip_y},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block_for_target_time},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (const int rc = mpv_render_context_render(context_, params); rc < 0) {
    // A refused drawing is only printed, because the state must still be restored below.
    print_err_line(std::string(texts_.render) + ": " + mpv_refused_detail(rc));
  }
  ++frames_drawn_;
  if (observer) {
    // The observer runs with the new picture's framebuffer bound, so it can read pixels at once,
    // and before the restore, which also resets the saved state it changes.
    f.glBindFramebuffer(GL_FRAMEBUFFER, pair.framebuffer);
    observer(pair);
  }
  restore_gl_state(saved, f, gl.gl3);
  window->endExternalCommands();
  return pair;
}

void RenderSlot::report_swap() {
  // Does nothing before the context exists or after release.
  if (context_) mpv_render_context_report_swap(context_);
}

// Can be called again without effect. With a null `gl` the texture names are only forgotten, since
// deleting them takes a current OpenGL context.
void RenderSlot::release(const GlTable* gl) {
  if (context_) {
    // Returns once no update callback runs, so `update_` can go after it.
    mpv_render_context_free(context_);
    context_ = nullptr;
  }
  update_.reset();
  if (gl && gl->gl) delete_pairs(*gl);
  pairs_.clear();
}

void follow_frames(QQuickWindow* window, QObject* owner, FrameSteps steps) {
  // Direct connections run the steps inside the signal, on the thread that emits it, where the
  // OpenGL context is in use; queued ones would come too late. Each ends when `owner` is
  // destroyed.
  QObject::connect(window, &QQuickWindow::beforeSynchronizing, owner, std::move(steps.before), Qt::DirectConnection);
  QObject::connect(window, &QQuickWindow::afterRendering, owner, std::move(steps.after), Qt::DirectConnection);
  QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, owner, std::move(steps.lost), Qt::DirectConnection);
}

}  // namespace kr
