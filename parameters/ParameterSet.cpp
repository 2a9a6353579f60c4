/*
 * Turns each row of the parameter table into a JUCE parameter object, gives it to the processor
 * and keeps a raw pointer to it at the same index. The named, typed pointers are then found by
 * searching those raw pointers by ID, so the whole table has to be registered before the first
 * lookup. The processor owns the objects, so the returned pointers hold only as long as it lives.
 */
#include "parameters/ParameterSet.h"

namespace
{
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterRow& row)
{
    const juce::ParameterID id { row.id, 0 };
    switch (row.kind)
    {
        case ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, row.hostName, row.defaultValue > 0.5f);
        case ParameterKind::integer:
            return std::make_unique<juce::AudioParameterInt> (id, row.hostName, (int) row.minimum, (int) row.maximum,
                                                              (int) row.defaultValue);
        // The range comes from the list of names, not from the row's minimum and maximum; the
        // default is an index into that list.
        case ParameterKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, row.hostName, row.choiceNames(),
                                                                 (int) row.defaultValue);
        case ParameterKind::decimal: break;
    }
    // The skew of 1.0 keeps the range linear: halfway through a range of 5 to 100 is 52.5.
    return std::make_unique<juce::AudioParameterFloat> (
        id, row.hostName, juce::NormalisableRange<float> (row.minimum, row.maximum, row.interval, 1.0f),
        row.defaultValue);
}

// Compares IDs as text. An unknown ID gives null, and so does a type that does not match the row's
// kind, because the cast fails.
template<typename ParameterType>
ParameterType* find (const TrevantaParameters& p, const char* id)
{
    for (auto* parameter : p.inTableOrder)
        if (parameter->getParameterID() == id)
            return dynamic_cast<ParameterType*> (parameter);

    return nullptr;
}
} // namespace

TrevantaParameters addTrevantaParameters (juce::AudioProcessor& processor)
{
    TrevantaParameters p;
    for (size_t i = 0; i < p.inTableOrder.size(); ++i)
    {
        auto parameter = createParameter (parameterTable[i]);
        // Taken before release() empties the unique_ptr on the next line.
        p.inTableOrder[i] = parameter.get();
        processor.addParameter (parameter.release());
    }

    namespace Id = ParameterIds;
    using Bool = juce::AudioParameterBool;
    using Int = juce::AudioParameterInt;
    using Choice = juce::AudioParameterChoice;

    p.bypass = find<Bool> (p, Id::bypass);
    p.panic = find<Bool> (p, Id::panic);
    p.inputSplit = find<Int> (p, Id::inputSplit);
    p.inputTranspose = find<Int> (p, Id::inputTranspose);
    p.invertInputSplit = find<Bool> (p, Id::invertInputSplit);
    p.keyswitchStart = find<Int> (p, Id::keyswitchStart);
    p.mode = find<Choice> (p, Id::mode);
    p.style = find<Choice> (p, Id::style);
    p.expand = find<Bool> (p, Id::expand);
    p.bufferMs = find<juce::AudioParameterFloat> (p, Id::bufferMs);
    p.registerSplit = find<Int> (p, Id::registerSplit);
    p.maxHigh = find<Int> (p, Id::maxHigh);
    p.maxLow = find<Int> (p, Id::maxLow);
    p.limitRange = find<Bool> (p, Id::limitRange);
    p.lowNote = find<Int> (p, Id::lowNote);
    p.highNote = find<Int> (p, Id::highNote);
    p.quantizeRoot = find<Choice> (p, Id::quantizeRoot);
    p.quantizeScale = find<Choice> (p, Id::quantizeScale);
    p.voiceLeading = find<Choice> (p, Id::voiceLeading);
    p.strum = find<Choice> (p, Id::strum);
    p.strumTimeMs = find<Int> (p, Id::strumTimeMs);
    p.humanize = find<Int> (p, Id::humanize);
    return p;
}
