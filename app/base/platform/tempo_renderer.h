#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

namespace voxaly {

/// Writes a copy of an audio track played faster or slower at the same pitch: speech at 2.0
/// keeps the speaker's voice. Blocking; meant for a worker thread. Not thread-safe: one thread
/// uses an instance.
class TempoRenderer
{
public:
    struct Result
    {
        int64_t sourceDurationMs = 0; ///< length of the track read
        int64_t copyDurationMs = 0;   ///< length of the copy written
    };

    /// The FFmpeg renderer, loaded with its filter libraries on first use rather than at start.
    /// Throws std::runtime_error when it cannot be loaded.
    static std::unique_ptr<TempoRenderer> create();

    virtual ~TempoRenderer() = default;

    /// Reads @p source (an http(s) address or a local path), stretches it to play @p rate times
    /// as fast (0.5 … 2.0 and beyond) and writes it to @p path as 16-bit PCM WAV, creating or
    /// overwriting it. Gives up soon after @p cancelled becomes true. On any failure the file at
    /// @p path is removed and std::runtime_error is thrown with the reason.
    virtual Result render(const QString &source, double rate, const QString &path,
                          const std::atomic_bool &cancelled) = 0;
};

} // namespace voxaly
