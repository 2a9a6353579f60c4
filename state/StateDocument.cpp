/*
 * Writes the plug-in's state as one XML element and applies such an element back.
 * createStateElement builds the full form, and the preset form is cut down from it by removing
 * attributes, so both share one writer. In the other direction the text is parsed and its root
 * checked before applyElement touches anything; then the parameters are set in document order,
 * followed by the UI settings and the controller links. applyPresetDocument takes the same path
 * and afterwards puts back the values a preset must not change.
 */
#include "state/StateDocument.h"

#include "state/GuardedNumbers.h"
#include "state/GuardedParsing.h"

namespace
{
const juce::Identifier rootTag { "TrevantaState" };
const juce::Identifier midiLinkTag { "MidiLink" };

// The writer never produces a document that the reader refuses: a root, the
// parameters, at most six UI settings and two attributes for each link.
static_assert (1 + MidiLearn::numControllers <= maximumXmlStartTags);
static_assert (parameterCount + 6 + 2 * MidiLearn::numControllers <= maximumXmlAttributes);

// Brings text into the range 0 to 1 that setValueNotifyingHost expects: "0.25" stays 0.25, "1.7"
// becomes 1, and "-3" or text that gives no number becomes 0.
float readNormalisedValue (const juce::String& text)
{
    const auto value = readDecimalText (text);

    // Also turns -0 into 0, so that no negative zero is written back.
    if (! value.has_value() || *value <= 0.0)
        return 0.0f;

    return (float) juce::jmin (1.0, *value);
}

void setOn (juce::RangedAudioParameter& parameter, bool on)
{
    parameter.setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

StateDocument::StateDocument (const TrevantaParameters& p, UiSettings& ui, MidiLearn& learn)
    : parameters (p), uiSettings (ui), midiLearn (learn)
{
}

// Asked for at each use: the processor creates its parameters after this document.
StateDocument::ParameterList StateDocument::getParametersInDocumentOrder() const
{
    // Each documentPosition must occur once and lie below parameterCount: a slot that no row fills
    // stays null, and the callers dereference every entry.
    ParameterList list {};
    for (size_t i = 0; i < list.size(); ++i)
        list[(size_t) parameterTable[i].documentPosition] = parameters.inTableOrder[i];
    return list;
}

std::unique_ptr<juce::XmlElement> StateDocument::createStateElement() const
{
    auto xml = std::make_unique<juce::XmlElement> (rootTag);

    for (auto* parameter : getParametersInDocumentOrder())
        xml->setAttribute (parameter->getParameterID(), (double) parameter->getValue());

    xml->setAttribute (UiAttributes::keyboardVisible, uiSettings.keyboardVisible.load() ? 1 : 0);
    xml->setAttribute (UiAttributes::lowestVisibleKey, uiSettings.lowestVisibleKey.load());
    xml->setAttribute (UiAttributes::lowestVisibleKeyOutput, uiSettings.lowestVisibleKeyOutput.load());
    xml->setAttribute (UiAttributes::themeIsLight, uiSettings.themeIsLight.load() ? 1 : 0);
    xml->setAttribute (UiAttributes::performanceMode, uiSettings.performanceMode.load() ? 1 : 0);

    for (const auto& [controller, id] : midiLearn.getMidiLearnMap())
    {
        // applyElement passes over such a controller too, so a link written for it would be lost
        // on reading.
        if (! MidiLearn::isMidiController (controller))
            continue;

        auto* link = xml->createNewChildElement (midiLinkTag);
        link->setAttribute ("cc", controller);
        link->setAttribute ("param", id);
    }

    return xml;
}

juce::String StateDocument::createStateDocument() const
{
    return createStateElement()->toString();
}

juce::String StateDocument::createPresetDocument() const
{
    auto xml = createStateElement();

    for (const auto& row : parameterTable)
        if (! row.keptInPresets)
            xml->removeAttribute (row.id);

    for (const auto& name :
         { UiAttributes::keyboardVisible, UiAttributes::lowestVisibleKey, UiAttributes::lowestVisibleKeyOutput,
           UiAttributes::themeIsLight, UiAttributes::performanceMode })
        xml->removeAttribute (name);

    return xml->toString();
}

namespace
{
bool isStateElement (const std::unique_ptr<juce::XmlElement>& xml)
{
    return xml != nullptr && xml->getTagName() == rootTag.toString();
}
} // namespace

bool StateDocument::isReadableDocument (const juce::String& xmlText)
{
    return isStateElement (parseGuardedXml (xmlText));
}

bool StateDocument::applyStateDocument (const juce::String& xmlText)
{
    const auto xml = parseGuardedXml (xmlText);
    const bool readable = isStateElement (xml);

    if (readable)
        applyElement (*xml);

    ++stateLoadCounter;
    return readable;
}

void StateDocument::applyElement (const juce::XmlElement& xml)
{
    for (auto* parameter : getParametersInDocumentOrder())
    {
        const auto& id = parameter->getParameterID();

        // Whatever the document says, panic ends up off and range limiting on. A parameter the
        // document lacks goes to its default only if its table row asks for that; otherwise it
        // keeps its present value.
        if (parameter == parameters.panic)
            setOn (*parameter, false);
        else if (parameter == parameters.limitRange)
            setOn (*parameter, true);
        else if (xml.hasAttribute (id))
            parameter->setValueNotifyingHost (readNormalisedValue (xml.getStringAttribute (id)));
        else if (const auto* row = findParameterRow (id); row != nullptr && row->defaultWhenAbsent)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        // The swap needs both notes from the document, so the low note must stand before the high
        // note in document order; parameters after them are then set with the range already in
        // order.
        if (parameter == parameters.highNote)
            putRangeInOrder();
    }

    applyUiSettings (xml);

    // Built apart and handed over whole: a document without links clears the assignments, and of
    // two links with the same controller the later one counts.
    MidiLearn::Assignments assignments;
    for (const auto* link : xml.getChildWithTagNameIterator (midiLinkTag))
        if (const int controller = readIntegerAttribute (*link, "cc"); MidiLearn::isMidiController (controller))
            assignments[controller] = link->getStringAttribute ("param");

    midiLearn.replaceMidiLearnMap (std::move (assignments));
}

void StateDocument::putRangeInOrder()
{
    const int low = parameters.lowNote->get();
    const int high = parameters.highNote->get();

    // With 72 as low and 48 as high, the low note first goes to 48 and then the high note to 72;
    // both were read beforehand, and the range is not reversed in between.
    if (high < low)
    {
        parameters.lowNote->setValueNotifyingHost (parameters.lowNote->convertTo0to1 ((float) high));
        parameters.highNote->setValueNotifyingHost (parameters.highNote->convertTo0to1 ((float) low));
    }
}

// An attribute that is absent leaves its setting as it is, unlike in UiSettings::loadUiState,
// where it brings the default.
void StateDocument::applyUiSettings (const juce::XmlElement& xml)
{
    if (xml.hasAttribute (UiAttributes::keyboardVisible))
        uiSettings.keyboardVisible = xml.getBoolAttribute (UiAttributes::keyboardVisible);
    if (xml.hasAttribute (UiAttributes::lowestVisibleKey))
        uiSettings.lowestVisibleKey = readIntegerAttribute (xml, UiAttributes::lowestVisibleKey);
    if (xml.hasAttribute (UiAttributes::lowestVisibleKeyOutput))
        uiSettings.lowestVisibleKeyOutput = readIntegerAttribute (xml, UiAttributes::lowestVisibleKeyOutput);
    if (xml.hasAttribute (UiAttributes::windowSizePercent))
        uiSettings.windowSizePercent = readIntegerAttribute (xml, UiAttributes::windowSizePercent);
    if (xml.hasAttribute (UiAttributes::themeIsLight))
        uiSettings.themeIsLight = xml.getBoolAttribute (UiAttributes::themeIsLight);
    if (xml.hasAttribute (UiAttributes::performanceMode))
        uiSettings.performanceMode = xml.getBoolAttribute (UiAttributes::performanceMode);
}

bool StateDocument::applyPresetDocument (const juce::String& xmlText)
{
    // Read before the apply, which switches panic off and may overwrite the rest.
    const bool bypassWasOn = parameters.bypass->get();
    const bool panicWasOn = parameters.panic->get();
    const bool keyboardVisible = uiSettings.keyboardVisible;
    const int lowestVisibleKey = uiSettings.lowestVisibleKey;
    const int lowestVisibleKeyOutput = uiSettings.lowestVisibleKeyOutput;
    const bool themeIsLight = uiSettings.themeIsLight;
    const bool performanceMode = uiSettings.performanceMode;

    // A refused text has changed nothing but the load counter, so there is nothing to put back.
    if (! applyStateDocument (xmlText))
        return false;

    setOn (*parameters.bypass, bypassWasOn);
    setOn (*parameters.panic, panicWasOn);
    setOn (*parameters.limitRange, true);

    uiSettings.keyboardVisible = keyboardVisible;
    uiSettings.lowestVisibleKey = lowestVisibleKey;
    uiSettings.lowestVisibleKeyOutput = lowestVisibleKeyOutput;
    uiSettings.themeIsLight = themeIsLight;
    uiSettings.performanceMode = performanceMode;
    return true;
}
