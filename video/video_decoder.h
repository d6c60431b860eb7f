// TVideoDecoder: the film decoder with its frame queue. The least the shell needs until films
// are built.
#pragma once

class TVideoDecoder {
public:
    // False while another thread holds the decoder's lock, else whether the first frames are
    // decoded.
    bool IsReady() const { return ready_; }
    // False once the last frame was handed out.
    bool HasMoreFrames() const { return moreFrames_; }

    void SetStateForTesting(bool ready, bool moreFrames) {
        ready_ = ready;
        moreFrames_ = moreFrames;
    }

private:
    bool ready_ = false;
    bool moreFrames_ = true;
};
