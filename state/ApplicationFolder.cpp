/*
 * Names the per-user folder without creating it or checking that it exists.
 */
#include "state/ApplicationFolder.h"

juce::File getApplicationFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Trevanta");
}
