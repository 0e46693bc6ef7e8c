// Frame-time log parsing, statistics and the SVG plot.
#include "frame_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Turns the text of a frame-time log into numbers, sums them up and draws them as an SVG picture.
// Parsing yields frame times in seconds and the indices where passes start; the plot takes both,
// along with statistics computed beforehand, and converts to milliseconds as it draws. The caller
// may compute those statistics from fewer frames than the plot shows, since skipping applies to
// the summary alone.
bool parseFrameLog(const std::string& text, FrameLog& log, std::string& error) {
    // Old contents are dropped first. On failure the log keeps what was read before the bad line.
    log = FrameLog();
    size_t lineNumber = 0, pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a line feed still counts; pos then passes the end of the text and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        lineNumber++;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Blank lines were counted above, so the line number in an error matches what an editor
        // shows.
        if (line.empty()) continue;
        if (line == "[Beginning of demo]") {
            // The index of the frame that comes next: a marker, three times and another marker
            // give 0 and 3.
            log.passStarts.push_back(log.frameTimes.size());
            continue;
        }
        char* stop = nullptr;
        double value = std::strtod(line.c_str(), &stop);
        // Rejects text without a number, anything after the number, and negative values. strtod
        // also accepts "inf" and "nan", hence the finite test. Zero is allowed.
        if (stop == line.c_str() || *stop != 0 || !std::isfinite(value) || value < 0) {
            error = "line " + std::to_string(lineNumber) + " is not a frame time: \"" +
                    line.substr(0, 40) + "\"";
            return false;
        }
        log.frameTimes.push_back(value);
    }
    return true;
}

FrameStats summarise(const std::vector<double>& frameTimes, size_t skip) {
    // Without this test the subtraction below would wrap around for a skip beyond the end.
    if (skip >= frameTimes.size()) return FrameStats();
    return summariseFrameTimes(frameTimes.data() + skip, frameTimes.size() - skip);
}

double niceTickStep(double range, int most) {
    // Written as a negation so that NaN is caught along with zero and negative ranges, before the
    // logarithm.
    if (!(range > 0)) return 1;
    const double rough = range / most;
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Takes the first round step that is no smaller than the rough one. Range 45 with at most 5
    // ticks gives rough 9 and power 1, so the step is 10. The tolerance stops a rounding error
    // from pushing an exact fit to the next step.
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * power >= rough * (1 - 1e-9)) return step * power;
    return 10 * power;
}

std::string frameTimeSvg(const FrameLog& log, const FrameStats& stats, const std::string& title) {
    // The left margin holds the longest tick label ("1000 ms") inside the picture.
    const double width = 900, height = 360, left = 80, right = 20, top = 40, bottom = 40;
    const size_t n = log.frameTimes.size();
    // p99 is in seconds, so the factor 1500 means one and a half times p99 in milliseconds. Longer
    // frames raise the top, but to no more than three times p99: with p99 at 20 ms the top starts
    // at 30, a 45 ms frame makes it 45, and a 500 ms one 60.
    double top_ms = std::max(stats.p99 * 1500.0, 1.0); // keep rare spikes from flattening the plot
    for (double t : log.frameTimes) top_ms = std::max(top_ms, std::min(t * 1000.0, stats.p99 * 3000.0));
    // Round ticks (1, 2, 2.5 or 5 times a power of ten) up to a round top.
    const double step = niceTickStep(top_ms, 5);
    // The small subtraction keeps an exact multiple from gaining a tick: 60 / 20 stays 3, while 45
    // / 10 becomes 5 and the top 50.
    const int ticks = (int)std::ceil(top_ms / step - 1e-9);
    top_ms = ticks * step;
    // Frames are spaced evenly by index, not by elapsed time. A lone frame sits at the left edge,
    // which avoids dividing by zero.
    auto x = [&](size_t i) { return left + (n > 1 ? (double)i / (double)(n - 1) : 0) * (width - left - right); };
    // SVG's y grows downwards, hence the 1 minus. Frames above the top are drawn along the plot's
    // upper edge.
    auto y = [&](double ms) { return top + (1 - std::min(ms / top_ms, 1.0)) * (height - top - bottom); };
    std::string svg;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
                  "font-family=\"sans-serif\" font-size=\"12\">\n"
                  "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                  width, height);
    svg += buf;
    std::string escaped;
    for (char c : title) escaped += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    std::snprintf(buf, sizeof buf, "<text x=\"%g\" y=\"22\" font-size=\"14\">%s</text>\n", left, escaped.c_str());
    svg += buf;
    // Runs to ticks inclusive, so both the 0 line and the top line are drawn.
    for (int i = 0; i <= ticks; i++) {
        double ms = step * i;
        std::snprintf(buf, sizeof buf,
                      "<line x1=\"%g\" x2=\"%g\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
                      "<text x=\"%g\" y=\"%.1f\" text-anchor=\"end\">%g ms</text>\n",
                      left, width - right, y(ms), y(ms), left - 6, y(ms) + 4, ms);
        svg += buf;
    }
    for (size_t start : log.passStarts) {
        std::snprintf(buf, sizeof buf, "<line x1=\"%.1f\" x2=\"%.1f\" y1=\"%g\" y2=\"%g\" stroke=\"#9cf\"/>\n",
                      x(start), x(start), top, height - bottom);
        svg += buf;
    }
    // SVG paints in document order, so the curve lies over the grid and the pass lines. The
    // element stays open while the loop adds its points.
    svg += "<polyline fill=\"none\" stroke=\"#236\" stroke-width=\"1\" points=\"";
    for (size_t i = 0; i < n; i++) {
        std::snprintf(buf, sizeof buf, "%.1f,%.1f ", x(i), y(log.frameTimes[i] * 1000.0));
        svg += buf;
    }
    svg += "\"/>\n";
    // The marks' labels stand in the title row, right-aligned, in the marks' colours: over
    // the plot they would hide the very frames they sum up.
    const struct { double ms; const char* name; const char* colour; } marks[] = {
        {stats.median * 1000, "median", "#2a2"}, {stats.p95 * 1000, "95th", "#d80"}};
    double labelRight = width - right;
    // Goes backwards because labels are placed from the right edge leftwards, 150 apart: "95th"
    // ends at 880 and "median" at 730, so they read in rising order.
    for (int k = 1; k >= 0; k--) {
        const auto& m = marks[k];
        std::snprintf(buf, sizeof buf,
                      "<line x1=\"%g\" x2=\"%g\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-dasharray=\"4 3\"/>"
                      "<text x=\"%g\" y=\"22\" text-anchor=\"end\" fill=\"%s\">- - %s %.2f ms</text>\n",
                      left, width - right, y(m.ms), y(m.ms), m.colour, labelRight, m.colour, m.name, m.ms);
        svg += buf;
        labelRight -= 150;
    }
    std::snprintf(buf, sizeof buf, "<text x=\"%g\" y=\"%g\">frame (%zu frames)</text>\n</svg>\n", left,
                  height - 12, n);
    svg += buf;
    return svg;
}
