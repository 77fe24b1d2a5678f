#include "fileio/FileTextReader.h"

#include "fileio/LargeBuffer.h"
#include "shared/EncodingDetector.h"

#include <algorithm>

namespace ZOQ::encread {

using encoding::EncodingId;

FileTextReader::FileTextReader(QIODevice& device)
    : device_(device)
{
}

qint64 FileTextReader::readFully(char* data, qint64 size)
{
    qint64 filled = 0;
    while (filled < size) {
        const qint64 n = device_.read(data + filled, size - filled);
        if (n < 0) {
            error_ = device_.errorString();
            return -1;
        }
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}

bool FileTextReader::start()
{
    // One byte past the sample tells the detector that the file goes on, as
    // it would know from the whole file.
    head_.resize(kDetectionSampleLimit + 1);
    const qint64 got = readFully(head_.data(), qint64(head_.size()));
    if (got < 0)
        return false;
    head_.resize(std::size_t(got));
    const encoding::DetectionResult detected = encoding::EncodingDetector::detect(head_.data(), head_.size(),
                                                                                  kDetectionSampleLimit);
    encoding_ = detected.id;
    if (encoding_ == EncodingId::Utf8 || encoding_ == EncodingId::Utf8Bom) {
        streaming_ = true;
        headStart_ = detected.bomLength;
        ended_ = head_.size() <= kDetectionSampleLimit;
        return true;
    }

    // Other encodings are decoded block by block; the first block now, filled
    // to a whole block so that every block but the last has kBlockSize bytes.
    decoder_ = std::make_unique<BlockDecoder>(encoding_);
    rawEnded_ = got <= qint64(kDetectionSampleLimit);
    if (!rawEnded_) {
        // The buffers are sized once for the largest block, so that no block
        // lands in memory the system has to hand out afresh.
        raw_.reserve(kBlockSize + kMaxLeftBytes);
        head_.reserve(kMaxDecodedBlock);
        block_.reserve(kMaxDecodedBlock);
    }
    raw_.assign(head_, std::min<std::size_t>(detected.bomLength, head_.size()));
    head_.clear();
    if (!rawEnded_ && raw_.size() < kBlockSize) {
        const std::size_t have = raw_.size();
        raw_.resize(kBlockSize);
        const qint64 n = readFully(raw_.data() + have, qint64(kBlockSize - have));
        if (n < 0)
            return false;
        raw_.resize(have + std::size_t(n));
        rawEnded_ = raw_.size() < kBlockSize;
    }
    const std::size_t firstRaw = raw_.size();
    if (!decodeNextBlock(head_))
        return false;
    if (const std::size_t taken = firstRaw - raw_.size(); taken > 0)
        decodedShare_ = double(head_.size()) / double(taken);
    headStart_ = 0;
    return true;
}

bool FileTextReader::decodeNextBlock(std::string& out)
{
    out.clear();
    // A block may decode to nothing yet (all of it a sequence the converter holds).
    while (out.empty() && !ended_) {
        if (readAgain_) {
            const std::size_t kept = raw_.size();
            raw_.resize(kept + kBlockSize);
            const qint64 n = readFully(raw_.data() + kept, qint64(kBlockSize));
            if (n < 0)
                return false;
            raw_.resize(kept + std::size_t(n));
            rawEnded_ = std::size_t(n) < kBlockSize;
        }
        const std::size_t taken = decoder_->decode(raw_, rawEnded_, out);
        // What the decoder left is at most a character's few bytes.
        raw_.erase(0, taken);
        readAgain_ = !rawEnded_;
        ended_ = rawEnded_;
    }
    if (ended_)
        std::string().swap(raw_);
    return true;
}

std::uint64_t FileTextReader::sizeHint() const
{
    const std::uint64_t pending = headGiven_ ? 0 : head_.size() - headStart_;
    if (ended_ || device_.isSequential())
        return pending;
    const std::uint64_t raw = std::uint64_t(raw_.size())
                              + (rawEnded_ ? 0 : std::uint64_t(std::max<qint64>(device_.size() - device_.pos(), 0)));
    if (streaming_)
        return pending + raw;
    return pending + std::uint64_t(double(raw) * decodedShare_ + 0.5);
}

std::string_view FileTextReader::handOut(std::string_view block)
{
    if (!endings_.full())
        endings_.add(block);
    if (!firstLineDone_) {
        const std::size_t room = kFirstLineLimit - firstLine_.size();
        const std::size_t end = block.find('\n');
        firstLine_.append(block.substr(0, std::min({end, room, block.size()})));
        firstLineDone_ = end != std::string_view::npos || firstLine_.size() >= kFirstLineLimit;
    }
    return block;
}

std::optional<std::string_view> FileTextReader::next()
{
    if (!headGiven_) {
        headGiven_ = true;
        if (head_.size() > headStart_)
            return handOut(std::string_view(head_).substr(headStart_));
    }
    if (!head_.empty()) {
        // The head has been handed out: let it go.
        std::string().swap(head_);
        headStart_ = 0;
    }
    if (ended_)
        return std::string_view();
    if (decoder_) {
        if (!decodeNextBlock(block_))
            return std::nullopt;
        return handOut(block_);
    }
    block_.resize(kBlockSize);
    const qint64 n = readFully(block_.data(), qint64(block_.size()));
    if (n < 0)
        return std::nullopt;
    if (n < qint64(block_.size()))
        ended_ = true;
    return handOut(std::string_view(block_.data(), std::size_t(n)));
}

bool FileTextReader::readAll(std::string& text)
{
    if (text.empty() && !headGiven_ && decoder_) {
        // The first decoded block: take it over rather than copy it.
        headGiven_ = true;
        text = std::move(head_);
        handOut(text);
        head_.clear();
    }
    const std::uint64_t hint = sizeHint();
    detail::resizeLarge(text, text.size() + hint);
    text.resize(text.size() - hint);
    for (;;) {
        const std::optional<std::string_view> block = next();
        if (!block)
            return false;
        if (block->empty())
            return true;
        text.append(*block);
    }
}

} // namespace ZOQ::encread
