/*
 * Turns the audio of a recording into text with one shared pocketsphinx decoder. The constructor
 * starts load() on another thread, and its outcome, success or exception, lives in a shared future
 * that transcribe() reads before touching the decoder. Audio then flows from the media reader into
 * the decoder in blocks, and each finished phrase is added to the transcript.
 */
#include "speech_recognizer.h"

#include "media_reader.h"

#include <pocketsphinx.h>

#include <cstdint>
#include <iostream>

namespace devserver {

namespace {

void appendWords(std::string &transcript, const char *hypothesis)
{
    // The hypothesis may be null or empty after silence; skipping it avoids a stray blank.
    if (!hypothesis || !*hypothesis)
        return;
    if (!transcript.empty())
        transcript.push_back(' ');
    transcript += hypothesis;
}

} // namespace

SpeechRecognizer::SpeechRecognizer(std::filesystem::path modelDir) : modelDir_(std::move(modelDir))
{
    // Started in the body, so every member load() uses is already initialized.
    loaded_ = std::async(std::launch::async, [this] { load(); }).share();
}

SpeechRecognizer::~SpeechRecognizer()
{
    // load() uses this object, so it must end before anything is freed.
    if (loaded_.valid())
        loaded_.wait();
    if (decoder_)
        ps_free(decoder_);
    if (config_)
        cmd_ln_free_r(config_);
}

void SpeechRecognizer::load()
{
    const auto acoustic = modelDir_ / "en-us";
    const auto language = modelDir_ / "en-us.lm.bin";
    const auto dictionary = modelDir_ / "cmudict-en-us.dict";
    for (const auto &path : {acoustic, language, dictionary}) {
        if (!std::filesystem::exists(path))
            throw RecognizerUnavailable("speech model file missing: " + path.string());
    }
    config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm", language.c_str(),
                          "-dict", dictionary.c_str(), "-logfn", "/dev/null", nullptr);
    if (!config_)
        throw RecognizerUnavailable("speech model configuration refused");
    decoder_ = ps_init(config_);
    if (!decoder_)
        throw RecognizerUnavailable("speech model could not be loaded");
    std::clog << "speech model loaded from " << modelDir_.string() << std::endl;
}

std::string SpeechRecognizer::transcribe(MediaReader &media)
{
    try {
        // Blocks until loading ends and rethrows its exception, on every call after a failed load.
        loaded_.get();
    } catch (const std::exception &error) {
        throw RecognizerUnavailable(std::string("Speech recognition is unavailable: ") + error.what());
    }

    std::lock_guard lock(decoderMutex_);
    std::string transcript;
    bool inUtterance = false;
    ps_start_utt(decoder_);
    // Cut the audio at pauses, as a live decoder would: long recordings then never build one
    // huge search, and each phrase is decoded with its own context.
    try {
        media.decodeMono16k([&](const std::int16_t *samples, std::size_t count) {
            ps_process_raw(decoder_, samples, count, FALSE, FALSE);
            const bool inSpeech = ps_get_in_speech(decoder_) != 0;
            // Only changes of state matter: speech after silence marks a phrase, silence after
            // speech closes it and opens the next utterance. Continued silence cuts nothing.
            if (inSpeech && !inUtterance) {
                inUtterance = true;
            } else if (!inSpeech && inUtterance) {
                ps_end_utt(decoder_);
                appendWords(transcript, ps_get_hyp(decoder_, nullptr));
                ps_start_utt(decoder_);
                inUtterance = false;
            }
        });
    } catch (...) {
        // The decoder outlives this request: leave it between utterances for the next one.
        ps_end_utt(decoder_);
        throw;
    }
    // Closes the utterance still open, which holds the last words when the audio ends without a
    // pause.
    ps_end_utt(decoder_);
    appendWords(transcript, ps_get_hyp(decoder_, nullptr));
    return transcript;
}

} // namespace devserver
