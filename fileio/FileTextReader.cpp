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

    // Other encodings are decoded whole: their converters take the file in one piece.
    QByteArray bytes;
    const qint64 expected = device_.isSequential() ? 0 : device_.size() - device_.pos();
    detail::resizeLarge(bytes, qsizetype(head_.size()) + std::max<qint64>(expected, 0));
    std::copy(head_.begin(), head_.end(), bytes.begin());
    qsizetype filled = qsizetype(head_.size());
    std::string().swap(head_);
    if (got == qint64(kDetectionSampleLimit + 1)) {
        for (;;) {
            if (filled == bytes.size())
                detail::resizeLarge(bytes, filled + qsizetype(kBlockSize));
            const qint64 n = readFully(bytes.data() + filled, bytes.size() - filled);
            if (n < 0)
                return false;
            filled += qsizetype(n);
            if (filled < bytes.size())
                break;
        }
    }
    bytes.resize(filled);
    encoding_ = decodeToUtf8(bytes, head_);
    headStart_ = 0;
    ended_ = true;
    return true;
}

std::uint64_t FileTextReader::sizeHint() const
{
    const std::uint64_t pending = headGiven_ ? 0 : head_.size() - headStart_;
    if (!streaming_ || ended_ || device_.isSequential())
        return pending;
    return pending + std::uint64_t(std::max<qint64>(device_.size() - device_.pos(), 0));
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
    if (!streaming_ || ended_) {
        // The decoded text has been handed out: let it go.
        std::string().swap(head_);
        headStart_ = 0;
        return std::string_view();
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
    const std::uint64_t hint = sizeHint();
    if (text.empty() && !headGiven_ && !streaming_) {
        // One decoded block: take it over rather than copy it.
        headGiven_ = true;
        text = std::move(head_);
        text.erase(0, headStart_);
        handOut(text);
        head_.clear();
        return true;
    }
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
