#include "state/UiSettings.h"

#include "state/ApplicationFolder.h"
#include "state/GuardedParsing.h"
#include "state/SafeFileWrite.h"

UiSettings::UiSettings()
    : uiStateFile (getApplicationFolder().getChildFile ("uiState.xml"))
{
}

void UiSettings::loadUiState()
{
    if (! uiStateFile.existsAsFile())
        return;

    const auto xml = parseGuardedXml (uiStateFile.loadFileAsString());
    if (xml == nullptr || xml->getTagName() != "UIState")
        return;

    keyboardVisible = xml->getBoolAttribute ("KeyboardVisible", UiDefaults::keyboardVisible);
    lowestVisibleKey = xml->getIntAttribute ("LowestVisibleKey", UiDefaults::lowestVisibleKey);
    lowestVisibleKeyOutput = xml->getIntAttribute ("LowestVisibleKeyOutput", UiDefaults::lowestVisibleKey);
    windowSizePercent = xml->getIntAttribute ("WindowSizePercent", UiDefaults::windowSizePercent);
    themeIsLight = xml->getBoolAttribute ("ThemeIsLight", UiDefaults::themeIsLight);
    performanceMode = xml->getBoolAttribute ("PerformanceMode", UiDefaults::performanceMode);
}

void UiSettings::saveUiState() const
{
    juce::XmlElement xml ("UIState");
    xml.setAttribute ("KeyboardVisible", keyboardVisible.load() ? 1 : 0);
    xml.setAttribute ("LowestVisibleKey", lowestVisibleKey.load());
    xml.setAttribute ("LowestVisibleKeyOutput", lowestVisibleKeyOutput.load());
    xml.setAttribute ("WindowSizePercent", windowSizePercent.load());
    xml.setAttribute ("ThemeIsLight", themeIsLight.load() ? 1 : 0);
    xml.setAttribute ("PerformanceMode", performanceMode.load() ? 1 : 0);
    replaceFileWithText (uiStateFile, xml.toString());
}
