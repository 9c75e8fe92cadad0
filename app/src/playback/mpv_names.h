/*
 * Gives each libmpv name one constant, which the player code passes to libmpv as a plain C string.
 * The compiler can't check the spelling: libmpv rejects an unknown name at run time, and during
 * handle creation that makes the whole creation fail. The event pump's static_assert compares
 * these pointers, so its watch table must use the constants, not repeated literals.
 */
#pragma once
// The libmpv property, option and command names the program uses, in one place.

namespace kr::mpv {

// Options and properties.
inline constexpr const char* kVo = "vo";
inline constexpr const char* kHwdec = "hwdec";
// With "yes" the file stays loaded and paused at its end, which is why load_url_at clears the
// pause after sending the next load.
inline constexpr const char* kKeepOpen = "keep-open";
inline constexpr const char* kCache = "cache";
inline constexpr const char* kDemuxerMaxBytes = "demuxer-max-bytes";
inline constexpr const char* kDemuxerMaxBackBytes = "demuxer-max-back-bytes";
inline constexpr const char* kDemuxerSeekableCache = "demuxer-seekable-cache";
inline constexpr const char* kCachePauseInitial = "cache-pause-initial";
// In seconds; the player sends it as an integer, 15.
inline constexpr const char* kNetworkTimeout = "network-timeout";
inline constexpr const char* kUserAgent = "user-agent";
inline constexpr const char* kTerminal = "terminal";
inline constexpr const char* kYtdl = "ytdl";
inline constexpr const char* kLoadScripts = "load-scripts";
inline constexpr const char* kInputDefaultBindings = "input-default-bindings";
inline constexpr const char* kConfig = "config";
inline constexpr const char* kMsgLevel = "msg-level";
inline constexpr const char* kAudioFallbackToNull = "audio-fallback-to-null";
// Set to "vaapi" only when no CUDA driver loads; a caller's later option of this name still wins.
inline constexpr const char* kGpuHwdecInterop = "gpu-hwdec-interop";

inline constexpr const char* kPause = "pause";
inline constexpr const char* kMute = "mute";
inline constexpr const char* kVolume = "volume";
inline constexpr const char* kEofReached = "eof-reached";
inline constexpr const char* kIdleActive = "idle-active";
inline constexpr const char* kTimePos = "time-pos";
inline constexpr const char* kPath = "path";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kSpeed = "speed";
inline constexpr const char* kMpvVersion = "mpv-version";
inline constexpr const char* kHwdecCurrent = "hwdec-current";
// Unavailable while there is no picture, so the held value is then empty, not 0.
inline constexpr const char* kVideoWidth = "video-params/w";
inline constexpr const char* kVideoHeight = "video-params/h";
inline constexpr const char* kAid = "aid";
inline constexpr const char* kSid = "sid";
inline constexpr const char* kAlang = "alang";
inline constexpr const char* kSlang = "slang";
inline constexpr const char* kKeepAspect = "keepaspect";
inline constexpr const char* kPanscan = "panscan";
inline constexpr const char* kVideoAspectOverride = "video-aspect-override";
inline constexpr const char* kTrackCount = "track-list/count";
inline constexpr const char* kPausedForCache = "paused-for-cache";
inline constexpr const char* kEstimatedVfFps = "estimated-vf-fps";
inline constexpr const char* kContainerFps = "container-fps";
inline constexpr const char* kVideoFormat = "video-format";
// A report of false or unavailable makes the pump drop the last drawn picture.
inline constexpr const char* kVoConfigured = "vo-configured";

// Commands.
inline constexpr const char* kLoadfile = "loadfile";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kSeek = "seek";

}  // namespace kr::mpv
