/*
 * Keeps the UI settings in a small XML file between sessions. The constructor only works out the
 * file's place; loadUiState must be called to read it, and saveUiState writes the settings back
 * under the same attribute names.
 */
#include "state/UiSettings.h"

#include "state/GuardedNumbers.h"
#include "state/GuardedParsing.h"
#include "state/SafeFileWrite.h"

UiSettings::UiSettings (const juce::File& applicationFolder)
    : uiStateFile (applicationFolder.getChildFile ("uiState.xml"))
{
}

void UiSettings::loadUiState()
{
    if (! uiStateFile.existsAsFile())
        return;

    const auto xml = parseGuardedXml (uiStateFile.loadFileAsString());
    if (xml == nullptr || xml->getTagName() != "UIState")
        return;

    // From here on each setting is overwritten: an attribute the file lacks brings its default,
    // not the value held before.
    keyboardVisible = xml->getBoolAttribute (UiAttributes::keyboardVisible, UiDefaults::keyboardVisible);
    lowestVisibleKey = readIntegerAttribute (*xml, UiAttributes::lowestVisibleKey, UiDefaults::lowestVisibleKey);
    // Both keyboards share one default, key 48.
    lowestVisibleKeyOutput =
        readIntegerAttribute (*xml, UiAttributes::lowestVisibleKeyOutput, UiDefaults::lowestVisibleKey);
    windowSizePercent = readIntegerAttribute (*xml, UiAttributes::windowSizePercent, UiDefaults::windowSizePercent);
    themeIsLight = xml->getBoolAttribute (UiAttributes::themeIsLight, UiDefaults::themeIsLight);
    performanceMode = xml->getBoolAttribute (UiAttributes::performanceMode, UiDefaults::performanceMode);
}

void UiSettings::saveUiState() const
{
    juce::XmlElement xml ("UIState");
    // Written as 1 or 0, which getBoolAttribute reads back as true or false.
    xml.setAttribute (UiAttributes::keyboardVisible, keyboardVisible.load() ? 1 : 0);
    xml.setAttribute (UiAttributes::lowestVisibleKey, lowestVisibleKey.load());
    xml.setAttribute (UiAttributes::lowestVisibleKeyOutput, lowestVisibleKeyOutput.load());
    xml.setAttribute (UiAttributes::windowSizePercent, windowSizePercent.load());
    xml.setAttribute (UiAttributes::themeIsLight, themeIsLight.load() ? 1 : 0);
    xml.setAttribute (UiAttributes::performanceMode, performanceMode.load() ? 1 : 0);
    // The file is replaced whole, so a failed write leaves the settings saved before.
    replaceFileWithText (uiStateFile, xml.toString());
}
