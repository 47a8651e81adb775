#pragma once

#include <QtGlobal>

#include "tempo_renderer.h"

namespace voxaly {

/// TempoRenderer on libavformat's readers, libavcodec's decoders and libavfilter's `atempo`
/// (overlap-add of similar stretches, which keeps the pitch).
class FfmpegTempoRenderer final : public TempoRenderer
{
public:
    Result render(const QString &source, double rate, const QString &path,
                  const std::atomic_bool &cancelled) override;
};

} // namespace voxaly

/// The renderer library's one entry point.
extern "C" Q_DECL_EXPORT voxaly::TempoRenderer *voxaly_create_tempo_renderer();
