#include "tests/host/MidoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace tavi::test {

std::vector<ReadNote> readMidiWithMido(const std::string& path)
{
    const std::string script
        = "import mido,sys\n"
          "t=0.0; on={}\n"
          "for m in mido.MidiFile(sys.argv[1]):\n"
          "  t+=m.time\n"
          "  if m.type=='note_on' and m.velocity>0: on[(m.channel,m.note)]=t\n"
          "  elif m.type in ('note_on','note_off') and (m.channel,m.note) in on:\n"
          "    print(m.note, on.pop((m.channel,m.note)), t)\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "'";
    std::vector<ReadNote> notes;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return notes;
    ReadNote n {};
    while (std::fscanf(pipe, "%d %lf %lf", &n.key, &n.onset, &n.offset) == 3)
        notes.push_back(n);
    EXPECT_EQ(::pclose(pipe), 0) << "mido could not read " << path;
    std::stable_sort(notes.begin(), notes.end(),
        [](const ReadNote& a, const ReadNote& b) { return a.onset < b.onset; });
    return notes;
}

} // namespace tavi::test
