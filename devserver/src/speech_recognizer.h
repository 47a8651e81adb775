#pragma once

#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>

struct ps_decoder_s;
struct cmd_ln_s;

namespace devserver {

class MediaReader;

/// Speech recognition is not available (model files missing or broken).
class RecognizerUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// One pocketsphinx decoder for the whole process. Loading starts at construction on a thread
/// of its own, so the server answers while the model is read; recognitions take turns.
class SpeechRecognizer
{
public:
    explicit SpeechRecognizer(std::filesystem::path modelDir);
    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer &) = delete;
    SpeechRecognizer &operator=(const SpeechRecognizer &) = delete;

    /// The words heard in the media's audio, lower case, separated by single blanks.
    /// Throws RecognizerUnavailable, or NotAudioError when the audio cannot be decoded.
    std::string transcribe(MediaReader &media);

private:
    void load();

    std::filesystem::path modelDir_;
    std::shared_future<void> loaded_;
    std::mutex decoderMutex_;
    cmd_ln_s *config_ = nullptr;
    ps_decoder_s *decoder_ = nullptr;
};

} // namespace devserver
