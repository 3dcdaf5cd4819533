/*
 * Encodes a synthetic tone in memory as one complete Ogg Vorbis stream and returns its bytes.
 * Header packets go out first; then samples are fed in blocks of at most 1,024 frames, each
 * drained through analysis, bitrate management and paging before the next. An end mark and a last
 * flush bring out what the encoder and the page layer still hold.
 */
#pragma once

// Ogg Vorbis tracks written by the tests themselves through vorbisenc: a
// sine of its own frequency on each channel.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace cdda_test {

struct tone_t {
    double seconds = 1.0;
    double left_hz = 441.0;
    double right_hz = 882.0;
    int channels = 2;
    long rate = 44100;
};

inline std::vector<uint8_t> write_ogg(const tone_t& tone)
{
    std::vector<uint8_t> bytes;
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, tone.channels, tone.rate, 0.5f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_page page;
    // The page only points into memory of the stream state, which later calls on it may reuse, so
    // its bytes are copied at once.
    const auto put_page = [&] {
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    // A flush closes the page even when it is not full, so audio starts on a fresh page as Vorbis
    // requires.
    while (ogg_stream_flush(&stream, &page))
        put_page();

    const auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    put_page();
            }
        }
    };
    const long frames = std::lround(tone.seconds * tone.rate);
    for (long done = 0; done < frames;) {
        const int count = static_cast<int>(std::min<long>(1024, frames - done));
        float** channels = vorbis_analysis_buffer(&dsp, count);
        for (int k = 0; k < count; ++k) {
            // Time comes from the absolute frame number, so the sine runs on without a phase jump
            // between blocks.
            const double t = static_cast<double>(done + k) / tone.rate;
            for (int c = 0; c < tone.channels; ++c)
                channels[c][k] =
                    static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (c ? tone.right_hz : tone.left_hz) * t));
        }
        vorbis_analysis_wrote(&dsp, count);
        drain();
        done += count;
    }
    // A count of zero marks the end of input; the drain after it yields the last blocks.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page))
        put_page();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return bytes;
}

} // namespace cdda_test
