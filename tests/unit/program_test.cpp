#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/arguments.hpp"

using strings = std::vector<std::string>;

namespace {

// A value as "text@position": where a line that carries it says it came from.
std::string shown(const frame::value& v) {
    std::string out = v.text + "@";
    for (const frame::argument& a : v.from)
        out += std::to_string(a.position) + (a.text == v.text ? "" : "(" + a.text + ")") + ",";
    if (!v.from.empty()) out.pop_back();
    return out;
}

// What choose_form gave, each value shown with its position, or which error it raised: "too
// few", or the number of the argument that a line-break error names.
struct outcome {
    std::optional<std::string> device;
    strings values;
    std::string error;
    bool operator==(const outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const outcome& o) {
    out << "device=" << (o.device ? "[" + *o.device + "]" : "default") << " values=";
    for (const std::string& v : o.values) out << "[" << v << "]";
    return out << " error=" << o.error;
}

outcome choose(strings given, std::size_t n) {
    std::string program = "tool";
    std::vector<char*> argv{program.data()};
    for (std::string& a : given) argv.push_back(a.data());
    argv.push_back(nullptr);
    const frame::arguments args(static_cast<int>(given.size() + 1), argv.data());
    try {
        frame::form form = frame::choose_form(args, n);
        outcome chosen;
        if (form.device) chosen.device = shown(*form.device);
        for (const frame::value& v : form.values) chosen.values.push_back(shown(v));
        return chosen;
    } catch (const frame::too_few_arguments&) {
        return {std::nullopt, {}, "too few"};
    } catch (const frame::value_error& e) {
        for (std::size_t position = 1; position <= given.size(); ++position)
            if (e.what() == std::string(frame::line_break_refusal(position).what()))
                return {std::nullopt, {}, "argument " + std::to_string(position)};
        return {std::nullopt, {}, e.what()};
    }
}

}  // namespace

TEST(ChooseForm, CountAndValuesTable) {
    struct Case {
        strings given;
        std::size_t n;
        outcome expected;
    } cases[] = {
        // No value: any argument names the device, even an empty one.
        {{}, 0, {std::nullopt, {}, ""}},
        {{"DEV01"}, 0, {"DEV01@1", {}, ""}},
        {{""}, 0, {"@1", {}, ""}},
        {{"DEV01", "more"}, 0, {"DEV01@1", {}, ""}},
        // One value: exactly one argument is the value, even when it looks like a serial.
        {{"demo.apk"}, 1, {std::nullopt, {"demo.apk@1"}, ""}},
        {{"DEV01"}, 1, {std::nullopt, {"DEV01@1"}, ""}},
        {{"DEV01", "demo.apk"}, 1, {"DEV01@1", {"demo.apk@2"}, ""}},
        {{"DEV01", "demo.apk", "more"}, 1, {"DEV01@1", {"demo.apk@2"}, ""}},
        {{}, 1, {std::nullopt, {}, "too few"}},
        // Two values.
        {{"540", "960"}, 2, {std::nullopt, {"540@1", "960@2"}, ""}},
        {{"DEV01", "540", "960"}, 2, {"DEV01@1", {"540@2", "960@3"}, ""}},
        {{"DEV01", "540", "960", "x"}, 2, {"DEV01@1", {"540@2", "960@3"}, ""}},
        {{"540", "540"}, 2, {std::nullopt, {"540@1", "540@2"}, ""}},
        {{"540"}, 2, {std::nullopt, {}, "too few"}},
        {{}, 2, {std::nullopt, {}, "too few"}},
        // A line break: the error names the first bad argument, whatever the form.
        {{"DEV\n01", "IME\n1"}, 1, {std::nullopt, {}, "argument 1"}},
        {{"DEV01", "IME\n1"}, 1, {std::nullopt, {}, "argument 2"}},
        {{"IME\r1"}, 1, {std::nullopt, {}, "argument 1"}},
        {{"DEV\n01"}, 0, {std::nullopt, {}, "argument 1"}},
        {{"540", "96\n0"}, 2, {std::nullopt, {}, "argument 2"}},
        {{"DEV01", "5\n40", "96\n0"}, 2, {std::nullopt, {}, "argument 2"}},
        {{"DEV01", "540", "96\n0"}, 2, {std::nullopt, {}, "argument 3"}},
        // A bad argument before a missing one: the bad one is reported.
        {{"5\n40"}, 2, {std::nullopt, {}, "argument 1"}},
    };
    for (const Case& c : cases) {
        std::string given;
        for (const std::string& a : c.given) given += "[" + a + "]";
        EXPECT_EQ(choose(c.given, c.n), c.expected) << "arguments " << given << " n=" << c.n;
    }
}
