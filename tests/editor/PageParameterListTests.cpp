#include "parameters/ParameterTable.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

// The page names parameters in its own script; these read those names out of
// the page's source and hold them against the parameter table, so that a
// parameter added, renamed or made unlearnable on one side only is caught.
namespace
{
using Names = std::set<std::string>;

std::string pageScript()
{
    return juce::File (TREVANTA_PAGE_DIR).getChildFile ("index.html").loadFileAsString().toStdString();
}

// The text from the first line starting with `opening` to the next line that
// starts with `closing`.
std::string section (const std::string& text, const std::string& opening, const std::string& closing)
{
    const auto start = text.find ("\n" + opening);
    if (start == std::string::npos)
        return {};

    const auto end = text.find ("\n" + closing, start + 1);
    return text.substr (start, end == std::string::npos ? std::string::npos : end - start);
}

Names matches (const std::string& text, const std::regex& pattern)
{
    Names found;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.insert ((*it)[1].str());
    return found;
}

// The page's MIDI-learn menu offers the IDs of its control table, and the
// three that learnIdFor picks on the range slider's parts.
Names pageLearnableIds()
{
    const auto script = pageScript();
    auto ids = matches (section (script, "const midiControlParams = {", "};"), std::regex (R"(:\s*'([^']+)')"));
    ids.merge (matches (section (script, "function learnIdFor(", "}"), std::regex (R"(return '([^']+)')")));
    return ids;
}

Names pageRelayNames()
{
    const auto script = pageScript();
    auto names = matches (script, std::regex (R"(\bsetup(?:Slider|Knob|ToggleButton|ComboBox)\('[^']*', '([^']+)')"));
    names.merge (matches (script, std::regex (R"(\bget(?:Slider|Toggle|ComboBox)State\('([^']+)')")));
    return names;
}
} // namespace

TEST (PageParameterList, ThePageOffersToLearnExactlyTheLearnableParameters)
{
    Names learnable;
    for (const auto& row : parameterTable)
        if (row.learnable)
            learnable.insert (row.id);

    const auto offered = pageLearnableIds();
    ASSERT_FALSE (offered.empty()) << "the page's learn list was not found";
    EXPECT_EQ (offered, learnable);
}

TEST (PageParameterList, EveryRelayThePageBindsHasAParameter)
{
    Names relayNames;
    for (const auto& row : parameterTable)
        if (row.relayName != nullptr)
            relayNames.insert (row.relayName);

    const auto bound = pageRelayNames();
    ASSERT_FALSE (bound.empty()) << "the page's relays were not found";
    for (const auto& name : bound)
        EXPECT_TRUE (relayNames.contains (name)) << name;
}
