#pragma once
// A text file read on a thread of its own and handed over in batches of records, so that a
// writer's inserts wait neither for the disk nor for the cutting and checking of its lines, and
// the file is never held whole.
#include "import/TextLines.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qor::import {

template <class Rec> class LineFeed {
public:
    enum class Take { Record, Skip, Stop };
    // Runs on the feed's thread for each line, in file order: fills `record` (Record), passes the
    // line over (Skip) or ends the walk (Stop). What it throws reaches next() after the records
    // before it; so does a failure to read the file.
    using Parse = std::function<Take(std::string_view line, Rec& record)>;

    LineFeed(const QString& path, Parse parse) : path_(path), parse_(std::move(parse)), thread_([this] { run(); }) {}
    ~LineFeed()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    LineFeed(const LineFeed&) = delete;
    LineFeed& operator=(const LineFeed&) = delete;

    // The next record; nullptr once the walk is over (what `parse` counted may be read then).
    const Rec* next()
    {
        if (current_ && pos_ < current_->count)
            return &current_->rows[pos_++];
        std::unique_lock lock(m_);
        if (current_) {
            free_.push_back(std::move(current_));
            cv_.notify_all();
        }
        cv_.wait(lock, [this] { return !full_.empty() || done_; });
        if (full_.empty()) {
            if (failure_)
                std::rethrow_exception(failure_);
            return nullptr;
        }
        current_ = std::move(full_.front());
        full_.pop_front();
        pos_ = 0;
        return &current_->rows[pos_++];
    }

private:
    static constexpr size_t kBatch = 2048, kBatches = 4;
    struct Batch {
        std::vector<Rec> rows = std::vector<Rec>(kBatch);
        size_t count = 0;
    };

    // Hands the batch being filled over and takes a free one; false once the reader has gone.
    bool handOver(std::unique_ptr<Batch>& filling)
    {
        std::unique_lock lock(m_);
        if (filling && filling->count > 0) {
            full_.push_back(std::move(filling));
            cv_.notify_all();
        }
        cv_.wait(lock, [this] { return stop_ || !free_.empty(); });
        if (stop_)
            return false;
        filling = std::move(free_.front());
        free_.pop_front();
        filling->count = 0;
        return true;
    }

    void run()
    {
        std::unique_ptr<Batch> filling;
        std::exception_ptr failure;
        try {
            {
                std::lock_guard lock(m_);
                for (size_t i = 0; i < kBatches; ++i)
                    free_.push_back(std::make_unique<Batch>());
            }
            if (!handOver(filling))
                return;
            bool stopped = false;
            std::optional<Failure> readFailure;
            textfile::forEachLine(
                path_,
                [&](std::string_view line) {
                    Rec& r = filling->rows[filling->count];
                    switch (parse_(line, r)) {
                    case Take::Skip:
                        return true;
                    case Take::Stop:
                        return false;
                    case Take::Record:
                        break;
                    }
                    if (++filling->count == kBatch && !handOver(filling)) {
                        stopped = true;
                        return false;
                    }
                    return true;
                },
                {}, &readFailure);
            if (stopped)
                return;
            if (readFailure)
                failure = std::make_exception_ptr(*readFailure);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(m_);
            if (filling && filling->count > 0)
                full_.push_back(std::move(filling));
            failure_ = failure;
            done_ = true;
        }
        cv_.notify_all();
    }

    const QString path_;
    const Parse parse_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<Batch>> full_, free_;
    std::unique_ptr<Batch> current_;
    size_t pos_ = 0;
    bool done_ = false, stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: starts once everything it uses is there
};

} // namespace qor::import
