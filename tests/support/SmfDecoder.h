/*
 * Walks the file's bytes once from front to back with a single shared position: the header chunk
 * first, then track chunks until the bytes run out. Every read goes through byte(), which throws
 * at the end of the data, so a truncated file ends in a std::runtime_error and not in a partial
 * result. The position is never rewound, so a decoder serves for one decode() call.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A reader of Standard MIDI Files written from the format's description,
// sharing no code with JUCE's reader, so that both agree only if the file is right.
struct SmfEvent
{
    std::uint32_t tick = 0;
    std::vector<std::uint8_t> bytes; // status byte first; meta events as FF type length data

    bool operator== (const SmfEvent&) const = default;
};

struct SmfFile
{
    int format = -1;
    // The header's own count, kept apart from tracks.size() so that a caller can compare the two.
    int declaredTracks = -1;
    int division = -1;
    std::vector<std::vector<SmfEvent>> tracks;
};

class SmfDecoder
{
public:
    // Keeps a reference and no copy, so the vector must outlive the decoder.
    explicit SmfDecoder (const std::vector<std::uint8_t>& fileBytes) : bytes (fileBytes) {}

    SmfFile decode()
    {
        SmfFile file;
        expectTag ("MThd");
        if (readFixed (4) != 6)
            throw std::runtime_error ("header length is not 6");
        file.format = (int) readFixed (2);
        file.declaredTracks = (int) readFixed (2);
        file.division = (int) readFixed (2);

        while (pos < bytes.size())
        {
            expectTag ("MTrk");
            const auto length = readFixed (4);
            const auto end = pos + length;
            if (end > bytes.size())
                throw std::runtime_error ("track runs past the end of the file");
            file.tracks.push_back (decodeTrack (end));
        }
        return file;
    }

private:
    std::vector<SmfEvent> decodeTrack (size_t end)
    {
        std::vector<SmfEvent> events;
        std::uint32_t tick = 0;
        std::uint8_t runningStatus = 0;

        while (pos < end)
        {
            // The file stores the distance from the event before; the sum gives ticks from the
            // start of the track.
            tick += readVariableLength();
            SmfEvent event { tick, {} };
            std::uint8_t status = byte();

            if (status == 0xff)
            {
                const auto type = byte();
                const auto length = readVariableLength();
                event.bytes = { 0xff, type, (std::uint8_t) length };
                append (event, length);
            }
            else if (status == 0xf0)
            {
                // The length is read to find the end of the data but, unlike a meta event's, is
                // not stored in the event.
                const auto length = readVariableLength();
                event.bytes = { 0xf0 };
                append (event, length);
            }
            else
            {
                if (status < 0x80)
                {
                    if (runningStatus == 0)
                        throw std::runtime_error ("data byte without a status");
                    status = runningStatus;
                    // The byte just read was data, so step back and let append() read it again.
                    // After 90 3c 64, the bytes 00 3e 64 give a second event 90 3e 64.
                    --pos;
                }
                runningStatus = status;
                // The mask leaves 0xc0 for Cn and Dn, the messages with one data byte: d3 gives 1,
                // 93 gives 2.
                const int dataBytes = ((status & 0xe0) == 0xc0) ? 1 : 2;
                event.bytes = { status };
                append (event, (std::uint32_t) dataBytes);
            }
            events.push_back (event);
        }
        // byte() guards only the end of the file, so a last event that overran its own track shows
        // up here.
        if (pos != end)
            throw std::runtime_error ("track length does not match its events");
        return events;
    }

    std::uint8_t byte()
    {
        if (pos >= bytes.size())
            throw std::runtime_error ("unexpected end of file");
        return bytes[pos++];
    }

    void append (SmfEvent& event, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            event.bytes.push_back (byte());
    }

    // Most significant byte first: 01 e0 reads as 480.
    std::uint32_t readFixed (int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | byte();
        return value;
    }

    // Seven bits per byte, highest first, with the top bit set on all but the last: 81 48 is 1 *
    // 128 + 72 = 200.
    std::uint32_t readVariableLength()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto b = byte();
            value = (value << 7) | (b & 0x7fu);
            if ((b & 0x80) == 0)
                return value;
        }
        throw std::runtime_error ("variable-length number longer than four bytes");
    }

    void expectTag (const char* tag)
    {
        for (int i = 0; i < 4; ++i)
            if (byte() != (std::uint8_t) tag[i])
                throw std::runtime_error (std::string ("missing chunk ") + tag);
    }

    const std::vector<std::uint8_t>& bytes;
    size_t pos = 0;
};
