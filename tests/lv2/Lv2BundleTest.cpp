// The LV2 bundle as real LV2 tools read it: lv2ls finds the plug-in, lv2info shows one control
// port per user parameter with the table's name, range and start value, and `tavi info` shows
// the same parameters for the VST 2 plug-in.

#include "core/ParameterTable.h"
#include "lv2/Lv2Names.h"
#include "tests/host/HostTestFixture.h"
#include "tests/lv2/LilvHostFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <lv2/units/units.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tavi::test;

// One port as lv2info prints it.
struct InfoPort {
    int index = -1;
    std::string symbol, name, properties;
    float minimum = NAN, maximum = NAN, defaultValue = NAN;
    bool control = false;
};

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The ports of lv2info's output, by port index.
std::map<int, InfoPort> parseLv2info(const std::string& out)
{
    std::map<int, InfoPort> ports;
    InfoPort* current = nullptr;
    std::string field;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string text = trimmed(line);
        if (text.rfind("Port ", 0) == 0 && text.back() == ':') {
            const int index = std::stoi(text.substr(5));
            current = &ports[index];
            current->index = index;
            continue;
        }
        if (!current)
            continue;
        const auto colon = text.find(':');
        const std::string key = colon == std::string::npos ? "" : text.substr(0, colon);
        const std::string value
            = colon == std::string::npos ? text : trimmed(text.substr(colon + 1));
        // A field of several URIs goes on over lines that hold just a URI.
        const bool continued = key == "http";
        if (!continued)
            field = key;
        if (continued && field == "Properties")
            current->properties += " " + text;
        else if (key == "Symbol")
            current->symbol = value;
        else if (key == "Name")
            current->name = value;
        else if (key == "Minimum")
            current->minimum = std::stof(value);
        else if (key == "Maximum")
            current->maximum = std::stof(value);
        else if (key == "Default")
            current->defaultValue = std::stof(value);
        else if (key == "Properties")
            current->properties += value;
        else if (text.find("lv2core#ControlPort") != std::string::npos)
            current->control = true;
    }
    return ports;
}

// One parameter row of `tavi info`: "  12  Name ... Value Display Range".
struct InfoRow {
    std::string name;
    std::string range;
};

std::map<int, InfoRow> parseTaviInfo(const std::string& out)
{
    std::map<int, InfoRow> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Rows start with the index right-aligned in five columns.
        if (line.size() < 30 || line.compare(0, 2, "  ") != 0 || !std::isdigit(line[4]))
            continue;
        const int index = std::stoi(line.substr(0, 5));
        const TaviParameter* p = findParameter(index);
        if (!p)
            continue;
        // The name column is 24 wide; the range follows the display column.
        InfoRow row;
        row.name = trimmed(line.substr(7, 24));
        const auto start = line.find(p->kind == ParamKind::Toggle ? "off/on" : "..");
        if (start != std::string::npos) {
            const auto from = line.rfind(' ', start);
            row.range = trimmed(line.substr(from + 1));
        }
        rows[index] = row;
    }
    return rows;
}

class Lv2Bundle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const ProgramRun run
            = runProgram("lv2info", { "urn:kelmoran:tavi" }, { "LV2_PATH=" + lv2PathFolder() });
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        lv2infoOut = new std::string(run.out);
    }
    static void TearDownTestSuite()
    {
        delete lv2infoOut;
        lv2infoOut = nullptr;
    }
    static std::string* lv2infoOut;
};

std::string* Lv2Bundle::lv2infoOut = nullptr;

TEST_F(Lv2Bundle, Lv2lsFindsThePlugin)
{
    const ProgramRun run = runProgram("lv2ls", {}, { "LV2_PATH=" + lv2PathFolder() });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "urn:kelmoran:tavi\n");
}

TEST_F(Lv2Bundle, Lv2infoShowsTheAudioAndMidiPorts)
{
    const std::map<int, InfoPort> ports = parseLv2info(*lv2infoOut);
    const struct {
        int index;
        const char* symbol;
        const char* type;
    } expected[] = {
        { 0, "in", "lv2core#AudioPort" },
        { 1, "out", "lv2core#AudioPort" },
        { 2, "control", "atom#AtomPort" },
        { 3, "midi_out", "atom#AtomPort" },
        { 4, "notify", "atom#AtomPort" },
    };
    for (const auto& port : expected) {
        ASSERT_TRUE(ports.count(port.index)) << port.symbol;
        EXPECT_EQ(ports.at(port.index).symbol, port.symbol);
    }
    EXPECT_NE(lv2infoOut->find("Name:              TAVI Audio To MIDI"), std::string::npos);
    EXPECT_NE(lv2infoOut->find("Author:            KELMORAN"), std::string::npos);
    EXPECT_NE(lv2infoOut->find("http://lv2plug.in/ns/ext/state#interface"), std::string::npos);
}

TEST_F(Lv2Bundle, Lv2infoShowsEveryUserParameterOfTheTable)
{
    const std::map<int, InfoPort> ports = parseLv2info(*lv2infoOut);
    int port = lv2names::kFirstParameterPort;
    int controlPorts = 0;
    for (const auto& entry : ports)
        controlPorts += entry.second.control ? 1 : 0;
    for (const TaviParameter& p : ParamTable) {
        if (!p.lv2Port)
            continue;
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(ports.count(port));
        const InfoPort& info = ports.at(port++);
        EXPECT_TRUE(info.control);
        EXPECT_EQ(info.symbol, p.symbol);
        EXPECT_EQ(info.name, p.name);
        EXPECT_NEAR(info.minimum, p.minimum, 1e-6);
        EXPECT_NEAR(info.maximum, p.maximum, 1e-6);
        EXPECT_NEAR(info.defaultValue, userDefault(p), 1e-6);
        EXPECT_EQ(info.properties.find("lv2core#integer") != std::string::npos,
            p.kind == ParamKind::Integer);
        EXPECT_EQ(info.properties.find("lv2core#toggled") != std::string::npos,
            p.kind == ParamKind::Toggle);
    }
    // Everything a user sets: the parameters of VST 2 hosts but the editor's page and its
    // file name signal; then the latency output, last, so that older ports keep their indices.
    EXPECT_EQ(port - static_cast<int>(lv2names::kFirstParameterPort), 95);
    ASSERT_TRUE(ports.count(port));
    const InfoPort& latency = ports.at(port);
    EXPECT_EQ(port, static_cast<int>(lv2names::kPortLatency));
    EXPECT_EQ(latency.symbol, "latency");
    EXPECT_TRUE(latency.control);
    EXPECT_NE(latency.properties.find("lv2core#reportsLatency"), std::string::npos);
    EXPECT_NE(latency.properties.find("lv2core#integer"), std::string::npos);
    EXPECT_EQ(controlPorts, port + 1 - static_cast<int>(lv2names::kFirstParameterPort));
}

TEST_F(Lv2Bundle, TaviInfoAndLv2infoShowTheSameParameters)
{
    const ProgramRun tavi = runTavi({ "info" });
    ASSERT_EQ(tavi.exitStatus, 0) << tavi.err;
    const std::map<int, InfoRow> rows = parseTaviInfo(tavi.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kNumParams));
    const std::map<int, InfoPort> ports = parseLv2info(*lv2infoOut);
    std::map<std::string, const InfoPort*> bySymbol;
    for (const auto& entry : ports)
        bySymbol[entry.second.symbol] = &entry.second;

    int shared = 0;
    for (const TaviParameter& p : ParamTable) {
        if (!p.lv2Port)
            continue;
        SCOPED_TRACE(p.name);
        ++shared;
        const InfoRow& row = rows.at(p.index);
        const InfoPort& port = *bySymbol.at(p.symbol);
        EXPECT_EQ(row.name, port.name);
        // "-40..0 dB, start -35" against lv2info's minimum, maximum and default.
        char expected[96];
        if (p.kind == ParamKind::Toggle)
            std::snprintf(expected, sizeof expected, "off/on, start %s",
                port.defaultValue != 0.0f ? "on" : "off");
        else
            std::snprintf(expected, sizeof expected, "%g..%g%s, start %g",
                static_cast<double>(port.minimum), static_cast<double>(port.maximum),
                p.unit == ParamUnit::Decibels           ? " dB"
                    : p.unit == ParamUnit::Milliseconds ? " ms"
                                                        : "",
                static_cast<double>(port.defaultValue));
        EXPECT_EQ(row.range, expected);
    }
    EXPECT_EQ(shared, kNumParams - 2); // all but the editor's page and file name signal
}

TEST(Lv2Description, UnitsAndLabelsComeFromTheTable)
{
    LilvHost host(44100.0, 512);
    LilvWorld* world = host.world();
    LilvNode* unit = lilv_new_uri(world, LV2_UNITS__unit);
    LilvNode* comment = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#comment");
    for (const TaviParameter& p : ParamTable) {
        if (!p.lv2Port)
            continue;
        SCOPED_TRACE(p.name);
        LilvNode* symbol = lilv_new_string(world, p.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(host.plugin(), symbol);
        lilv_node_free(symbol);
        ASSERT_NE(port, nullptr);
        LilvNodes* units = lilv_port_get_value(host.plugin(), port, unit);
        const std::string expected = p.unit == ParamUnit::Decibels ? LV2_UNITS__db
            : p.unit == ParamUnit::Coefficient                     ? LV2_UNITS__coef
            : p.unit == ParamUnit::Milliseconds                    ? LV2_UNITS__ms
                                                                   : "";
        if (expected.empty()) {
            EXPECT_EQ(lilv_nodes_size(units), 0u);
        } else {
            ASSERT_EQ(lilv_nodes_size(units), 1u);
            EXPECT_EQ(lilv_node_as_uri(lilv_nodes_get_first(units)), expected);
        }
        lilv_nodes_free(units);
        // What the number means where the table says it, else the label.
        LilvNodes* comments = lilv_port_get_value(host.plugin(), port, comment);
        if (p.meaning || p.label[0] != '\0') {
            ASSERT_EQ(lilv_nodes_size(comments), 1u);
            EXPECT_STREQ(lilv_node_as_string(lilv_nodes_get_first(comments)),
                p.meaning ? p.meaning : p.label);
        }
        lilv_nodes_free(comments);
    }
    lilv_node_free(comment);
    lilv_node_free(unit);
}

// Hosts show a scale point's name for its value: the MIDI device's 0 is the first JACK MIDI
// input, and the port's comment says where the other numbers' names come from.
TEST(Lv2Description, NamedValuesAreScalePoints)
{
    LilvHost host(44100.0, 512);
    LilvWorld* world = host.world();
    for (const TaviParameter& p : ParamTable) {
        if (!p.lv2Port)
            continue;
        SCOPED_TRACE(p.name);
        LilvNode* symbol = lilv_new_string(world, p.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(host.plugin(), symbol);
        lilv_node_free(symbol);
        ASSERT_NE(port, nullptr);
        LilvScalePoints* points = lilv_port_get_scale_points(host.plugin(), port);
        if (!p.namedValueName) {
            EXPECT_EQ(points, nullptr);
            if (points)
                lilv_scale_points_free(points);
            continue;
        }
        ASSERT_NE(points, nullptr);
        ASSERT_EQ(lilv_scale_points_size(points), 1u);
        const LilvScalePoint* point
            = lilv_scale_points_get(points, lilv_scale_points_begin(points));
        EXPECT_EQ(lilv_node_as_float(lilv_scale_point_get_value(point)), p.namedValue);
        EXPECT_STREQ(lilv_node_as_string(lilv_scale_point_get_label(point)), p.namedValueName);
        lilv_scale_points_free(points);
    }
    const TaviParameter& device = ParamTable[kParamDevice];
    EXPECT_STREQ(device.namedValueName, "First JACK MIDI input");
    EXPECT_EQ(device.namedValue, 0.0f);
    EXPECT_NE(std::string(device.meaning).find("'tavi devices' prints it"), std::string::npos);
}

} // namespace
