#include "platform/linux/audio/PocketSphinxRecognition.h"

#include <vector>

#include "platform/linux/audio/LiveVoiceActivity.h"
#include "platform/linux/audio/MonoResampler.h"
#include "platform/linux/audio/SpeechGate.h"

namespace tavlo {
namespace {

constexpr const char* errorDomain = "pocketsphinx";
// Asking the decoder for its hypothesis costs a little time; every 20 ms of
// audio (about every microphone buffer) keeps the text close to the voice.
constexpr std::size_t samplesBetweenHypotheses = 320;
// Until the first words are shown the decoder hears every microphone buffer
// as it comes. After that it wakes for this much audio at a time: each
// wake-up costs processor time of its own (the decoder's tables must come
// back into the processor's caches after other programs ran), and text that
// grows in 60 ms steps still reads as live.
constexpr double secondsPerWakeAfterFirstWords = 0.06;
// A backlog (audio that queued up while the decoder was busy) still gets a
// partial result for each such stretch of speech along the way.
constexpr std::size_t samplesBetweenHypothesesAfterFirstWords =
    static_cast<std::size_t>(secondsPerWakeAfterFirstWords * 16000);  // the decoder hears 16 kHz

// A buffer of unknown length is taken at once rather than waited on forever.
double secondsOf(const AudioBuffer& buffer) {
    return buffer.format.sampleRate > 0 ? buffer.frameCount / buffer.format.sampleRate : 1.0;
}

// The decoder's hypothesis always holds the whole text since the start, and
// it rewrites earlier words as it hears more (even the first: "oh", then
// "low", then "hello"); merging such rewrites as new speech would repeat them.
RecognitionResult resultOf(const SpeechHypothesis& hypothesis, bool isFinal) {
    RecognitionResult result{hypothesis.text, hypothesis.firstWordStart, isFinal};
    result.coversWholeAudio = true;
    return result;
}

// The decoder's side of the speech gate.
class GatedUtterances final : public GatedAudio {
public:
    explicit GatedUtterances(ChainedUtterances& utterances) : utterances_(utterances) {}

    void hear(const std::int16_t* samples, std::size_t count) override {
        utterances_.process(samples, count);
        heardSamples += count;
    }
    void speechEnded() override {
        utterances_.endUtterance();
        endedSpeech = true;
    }
    void skip(std::size_t count) override { utterances_.skip(count); }

    // Since the caller last cleared them.
    std::size_t heardSamples = 0;
    bool endedSpeech = false;

private:
    ChainedUtterances& utterances_;
};

// Judges the stream frame by frame and passes it through the gate; a rest
// shorter than a frame waits in `unjudged` for the next samples.
void passThroughGate(const std::vector<std::int16_t>& samples, std::vector<std::int16_t>& unjudged,
                     LiveVoiceActivity& activity, SpeechGate& gate, GatedAudio& out) {
    unjudged.insert(unjudged.end(), samples.begin(), samples.end());
    std::size_t at = 0;
    for (; at + LiveVoiceActivity::frameLength <= unjudged.size(); at += LiveVoiceActivity::frameLength)
        gate.frame(unjudged.data() + at, activity.isSpeech(unjudged.data() + at), out);
    unjudged.erase(unjudged.begin(), unjudged.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

bool PocketSphinxRequest::enoughQueuedLocked() const {
    // A little less than asked for: buffers rarely add up to it exactly.
    return !queued_.empty() && queuedSeconds_ >= wantedSeconds_ * 0.9;
}

void PocketSphinxRequest::append(const AudioBuffer& buffer) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        queued_.push_back(buffer);
        queuedSeconds_ += secondsOf(buffer);
        wake = enoughQueuedLocked();
    }
    if (wake) changed_.notify_one();
}

void PocketSphinxRequest::endAudio() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_one();
}

void PocketSphinxRequest::interrupt() {
    // Taking the lock orders the caller's cancel flag before the waiter's check.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

std::size_t PocketSphinxRequest::queuedBufferCount() {
    std::lock_guard lock(mutex_);
    return queued_.size();
}

bool PocketSphinxRequest::take(std::deque<AudioBuffer>& out, const std::atomic<bool>& cancelled,
                              double atLeastSeconds) {
    std::unique_lock lock(mutex_);
    wantedSeconds_ = atLeastSeconds;
    changed_.wait(lock, [&] { return enoughQueuedLocked() || ended_ || cancelled.load(); });
    out.swap(queued_);
    queued_.clear();
    queuedSeconds_ = 0;
    return !(ended_ && out.empty());
}

void runPocketSphinxRecognition(PocketSphinxDecoderPool& pool, PocketSphinxRequest& request,
                                const RecognitionHandler& handler, const std::atomic<bool>& cancelled,
                                const UtteranceLimits& limits) {
    std::unique_ptr<PocketSphinxDecoder> decoder;
    try {
        decoder = pool.acquire(request.settings().contextualStrings);
    } catch (const PlatformError& error) {
        handler(std::nullopt, error);
        return;
    }
    ChainedUtterances utterances(*decoder, limits);
    utterances.start();
    // Only what the voice activity detector judges speech reaches the
    // decoder: it cannot make words of silence or noise, and it spends no
    // time on them.
    GatedUtterances gated(utterances);
    LiveVoiceActivity activity;
    SpeechGate gate(LiveVoiceActivity::frameLength);

    MonoResampler resampler;
    std::deque<AudioBuffer> buffers;
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> unjudged;
    std::size_t samplesSinceHypothesis = 0;
    std::string reportedText;
    const bool reportsPartials = request.settings().shouldReportPartialResults;

    // Nobody is waiting for words before the first ones are shown, or when
    // no partial results are wanted at all.
    const auto waitsForMoreAudio = [&] { return !reportsPartials || !reportedText.empty(); };
    while (!cancelled && request.take(buffers, cancelled, waitsForMoreAudio() ? secondsPerWakeAfterFirstWords : 0)) {
        // Buffers that queued up while the decoder was busy (or loading) are
        // worked off one by one, with partial results along the way: for
        // every buffer until the first words are out, after them once per
        // wake-up or per 60 ms of speech in a backlog.
        for (std::size_t index = 0; index < buffers.size(); ++index) {
            const AudioBuffer& buffer = buffers[index];
            if (cancelled) break;
            samples.clear();
            resampler.convert(buffer, samples);
            gated.heardSamples = 0;
            gated.endedSpeech = false;
            passThroughGate(samples, unjudged, activity, gate, gated);
            // Nothing new to say about audio the decoder did not hear; but
            // the end of a stretch of speech settles its words, which the
            // partial text should show during the pause that follows.
            samplesSinceHypothesis += gated.heardSamples;
            if (gated.endedSpeech) samplesSinceHypothesis = samplesBetweenHypotheses;
            if (!reportsPartials || samplesSinceHypothesis < samplesBetweenHypotheses) continue;
            const bool lastOfBatch = index + 1 == buffers.size();
            if (waitsForMoreAudio() && !lastOfBatch && samplesSinceHypothesis < samplesBetweenHypothesesAfterFirstWords)
                continue;
            samplesSinceHypothesis = 0;
            const SpeechHypothesis hypothesis = utterances.hypothesis();
            if (hypothesis.text.empty() || hypothesis.text == reportedText) continue;
            reportedText = hypothesis.text;
            handler(resultOf(hypothesis, false), std::nullopt);
        }
        buffers.clear();
    }

    if (cancelled) {
        // Reported before the decoder is put back: ending its utterance runs
        // the final search passes, which nobody waits for now.
        handler(std::nullopt, PlatformError(errorDomain, 2, "Speech recognition was cancelled."));
        pool.release(std::move(decoder));
        return;
    }
    samples.clear();
    resampler.flush(samples);
    passThroughGate(samples, unjudged, activity, gate, gated);
    gate.finalRest(unjudged.data(), unjudged.size(), gated);
    const SpeechHypothesis final = utterances.finish();
    pool.release(std::move(decoder));
    handler(resultOf(final, true), std::nullopt);
}

}  // namespace tavlo
