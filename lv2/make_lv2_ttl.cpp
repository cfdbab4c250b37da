// Writes the LV2 bundle's description, manifest.ttl and TAVI.ttl, from the parameter table, so
// that the ports' names, ranges, units and start values are never written down twice.
//
// Usage: make_lv2_ttl BUNDLE_DIR

#include "core/ParameterTable.h"
#include "core/TaviEffect.h"
#include "lv2/Lv2Names.h"

#include "TaviVersion.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace lv2names;

// A Turtle decimal: at least one digit after the point, no trailing zeros beyond it.
std::string decimal(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    std::string s = text;
    while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    if (s == "-0.0")
        s = "0.0";
    return s;
}

// A Turtle string literal.
std::string quoted(const char* text)
{
    std::string s = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            s += '\\';
        s += *c;
    }
    return s + "\"";
}

// The plug-in's licence, for hosts and catalogues that show it.
const char* const kLicenseUri = "http://opensource.org/licenses/isc";

const char* const kPrefixes = R"(@prefix atom: <http://lv2plug.in/ns/ext/atom#> .
@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .
@prefix doap: <http://usefulinc.com/ns/doap#> .
@prefix foaf: <http://xmlns.com/foaf/0.1/> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix midi: <http://lv2plug.in/ns/ext/midi#> .
@prefix opts: <http://lv2plug.in/ns/ext/options#> .
@prefix patch: <http://lv2plug.in/ns/ext/patch#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix units: <http://lv2plug.in/ns/extensions/units#> .
@prefix urid: <http://lv2plug.in/ns/ext/urid#> .
)";

void writeManifest(std::ostream& out)
{
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
        << "<" << kPluginUri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << kBinaryName << "> ;\n"
        << "    rdfs:seeAlso <TAVI.ttl> .\n";
}

void writeParameterPort(std::ostream& out, unsigned port, const TaviParameter& p)
{
    out << "    [\n"
        << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(p.symbol) << " ;\n"
        << "        lv2:name " << quoted(p.name) << " ;\n";
    if (p.meaning)
        out << "        rdfs:comment " << quoted(p.meaning) << " ;\n";
    else if (p.label[0] != '\0')
        out << "        rdfs:comment " << quoted(p.label) << " ;\n";
    out << "        lv2:default " << decimal(userDefault(p)) << " ;\n"
        << "        lv2:minimum " << decimal(p.minimum) << " ;\n"
        << "        lv2:maximum " << decimal(p.maximum) << " ;\n";
    // rdf:value spelt out: the prefixes above do not name the RDF vocabulary.
    if (p.namedValueName)
        out << "        lv2:scalePoint [\n"
            << "            rdfs:label " << quoted(p.namedValueName) << " ;\n"
            << "            <http://www.w3.org/1999/02/22-rdf-syntax-ns#value> "
            << decimal(p.namedValue) << "\n"
            << "        ] ;\n";
    if (p.kind == ParamKind::Integer)
        out << "        lv2:portProperty lv2:integer ;\n";
    else if (p.kind == ParamKind::Toggle)
        out << "        lv2:portProperty lv2:toggled ;\n";
    if (p.unit == ParamUnit::Decibels)
        out << "        units:unit units:db ;\n";
    else if (p.unit == ParamUnit::Coefficient)
        out << "        units:unit units:coef ;\n";
    else if (p.unit == ParamUnit::Milliseconds)
        out << "        units:unit units:ms ;\n";
    out << "    ]";
}

// The latency in samples, read by hosts after each cycle: the look-ahead at the highest rate.
void writeLatencyPort(std::ostream& out)
{
    const long maximum = std::lround(kMaxLookAheadMs / 1000.0f * TaviEffect::kMaxDetectorRate);
    out << "    [\n"
        << "        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << kPortLatency << " ;\n"
        << "        lv2:symbol \"latency\" ;\n"
        << "        lv2:name \"Latency\" ;\n"
        << "        lv2:designation lv2:latency ;\n"
        << "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum " << maximum << " ;\n"
        << "        units:unit units:frame\n"
        << "    ]";
}

void writePlugin(std::ostream& out)
{
    out << kPrefixes << "\n"
        << "<" << kOutputFileUri << ">\n"
        << "    a lv2:Parameter ;\n"
        << "    rdfs:label \"Output File\" ;\n"
        << "    rdfs:comment \"The Standard MIDI File the recording is written to\" ;\n"
        << "    rdfs:range atom:Path .\n\n"
        << "<" << kPluginUri << ">\n"
        << "    a lv2:Plugin , lv2:AnalyserPlugin , doap:Project ;\n"
        << "    doap:name " << quoted(kPluginName) << " ;\n"
        << "    doap:maintainer [ foaf:name \"KELMORAN\" ] ;\n"
        << "    doap:license <" << kLicenseUri << "> ;\n"
        << "    rdfs:comment \"Listens to mono audio and sends the notes it hears as MIDI to the "
           "host, a JACK MIDI port and a Standard MIDI File\" ;\n"
        << "    lv2:minorVersion " << kTaviLv2MinorVersion << " ;\n"
        << "    lv2:microVersion " << kTaviLv2MicroVersion << " ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , opts:options , "
           "bufsz:boundedBlockLength , state:makePath , state:mapPath , state:freePath ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    patch:writable <" << kOutputFileUri << "> ;\n"
        << "    lv2:port [\n"
        << "        a lv2:AudioPort , lv2:InputPort ;\n"
        << "        lv2:index " << kPortAudioIn << " ;\n"
        << "        lv2:symbol \"in\" ;\n"
        << "        lv2:name \"In\"\n"
        << "    ] , [\n"
        << "        a lv2:AudioPort , lv2:OutputPort ;\n"
        << "        lv2:index " << kPortAudioOut << " ;\n"
        << "        lv2:symbol \"out\" ;\n"
        << "        lv2:name \"Out\"\n"
        << "    ] , [\n"
        << "        a atom:AtomPort , lv2:InputPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports patch:Message ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        lv2:index " << kPortControl << " ;\n"
        << "        lv2:symbol \"control\" ;\n"
        << "        lv2:name \"Control\"\n"
        << "    ] , [\n"
        << "        a atom:AtomPort , lv2:OutputPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports midi:MidiEvent ;\n"
        << "        lv2:index " << kPortMidiOut << " ;\n"
        << "        lv2:symbol \"midi_out\" ;\n"
        << "        lv2:name \"MIDI Out\"\n"
        << "    ] , [\n"
        << "        a atom:AtomPort , lv2:OutputPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports patch:Message ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        lv2:index " << kPortNotify << " ;\n"
        << "        lv2:symbol \"notify\" ;\n"
        << "        lv2:name \"Notify\"\n"
        << "    ]";
    for (int i = 0; i < kParameterPortCount; ++i) {
        out << " ,\n";
        writeParameterPort(out, kFirstParameterPort + static_cast<unsigned>(i),
            ParamTable[static_cast<std::size_t>(ParameterPorts[static_cast<std::size_t>(i)])]);
    }
    out << " ,\n";
    writeLatencyPort(out);
    out << " .\n";
}

bool writeFile(const std::string& path, void (*write)(std::ostream&))
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    write(out);
    out.close();
    if (!out) {
        std::cerr << "make_lv2_ttl: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: make_lv2_ttl BUNDLE_DIR\n";
        return 64;
    }
    const std::string dir = argv[1];
    const bool ok = writeFile(dir + "/manifest.ttl", writeManifest)
        && writeFile(dir + "/TAVI.ttl", writePlugin);
    return ok ? 0 : 1;
}
