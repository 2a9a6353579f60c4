/*
 * Runs one version check on the calling thread and posts its outcome to the message thread. The
 * answer is fetched through a bounded chain of redirects, parsed, written to the update files and
 * compared with the current version. A failed or throwing check leaves the offer empty and the
 * result false, so onResult is the callback that learns of it. The shared cancellation is
 * consulted during the fetch and again when a posted callback is about to run.
 */
#include "VersionRequest.h"

#include "UpdateFiles.h"
#include "UpdateUrl.h"
#include "VersionNumbers.h"

#include <juce_events/juce_events.h>

#include <optional>

const char* const defaultUpdateServer = TREVANTA_UPDATE_SERVER;

namespace
{
constexpr int maxRedirects = 5;

bool isRedirect (int statusCode)
{
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
}

std::optional<juce::String> readAnswer (juce::WebInputStream& stream, const RequestCancellation& cancellation)
{
    juce::MemoryBlock body;
    // One byte more than allowed is requested, so an answer of 65537 bytes or more shows itself as
    // too long instead of being silently cut to the limit.
    stream.readIntoMemoryBlock (body, maxVersionAnswerBytes + 1);

    // A transfer that broke off part-way (time-out, reset, cancellation) is no answer.
    if (body.getSize() > maxVersionAnswerBytes || stream.isError() || cancellation.isCancelled())
        return {};

    auto* bytes = static_cast<const char*> (body.getData());
    auto size = static_cast<int> (body.getSize());

    // Some servers start UTF-8 with a byte-order mark, which JSON does not allow.
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    if (! juce::CharPointer_UTF8::isValidString (bytes, size))
        return {};

    return juce::String::fromUTF8 (bytes, size);
}

// Redirects are followed here, not by JUCE's stream, which would follow one to
// any scheme and host (an ftp address, or http from https).
std::optional<juce::String> fetchAnswer (const juce::String& serverAddress, const juce::String& currentVersion,
                                         RequestCancellation& cancellation)
{
    // Anything but http or https would let JUCE open a local file instead.
    if (! isOpenableUpdateUrl (serverAddress))
        return {};

    auto address = serverAddress.trimCharactersAtEnd ("/") + "/wp-json/kvl/v1/version-check/Trevanta";

    // Ends only by leaving the function: counting from 0, the sixth redirect in a row fails, so at
    // most six requests are made.
    for (int redirects = 0;; ++redirects)
    {
        juce::WebInputStream stream (juce::URL (address), false);
        stream.withExtraHeaders ("User-Agent: Trevanta/" + currentVersion)
            .withConnectionTimeout (3000)
            .withNumRedirectsToFollow (0);

        if (! cancellation.attach (stream))
            return {};

        // Declared after the stream, so it is destroyed first: a return, continue or exception
        // from here on detaches the stream while it still exists.
        const juce::ErasedScopeGuard detachWhenDone { [&cancellation, &stream] { cancellation.detach (stream); } };

        if (! stream.connect (nullptr))
            return {};

        const auto status = stream.getStatusCode();

        if (isRedirect (status))
        {
            const auto next =
                getFollowableRedirect (serverAddress, address, stream.getResponseHeaders()["Location"].trim());

            if (redirects == maxRedirects || ! next.has_value())
                return {};

            address = *next;
            continue;
        }

        if (status < 200 || status > 299)
            return {};

        return readAnswer (stream, cancellation);
    }
}

bool isSuccess (const juce::var& value)
{
    // A missing member reads as empty text and the number 1 as "1", so both count as failure.
    return value.isBool() ? static_cast<bool> (value) : value.toString().trim() == "true";
}

// False for a failed check; true with an empty offer when there is nothing to
// offer, true with the offer otherwise.
bool askVersionService (const juce::String& serverAddress, bool manual, const juce::String& currentVersion,
                        RequestCancellation& cancellation, UpdateInfo& offer)
{
    const auto answer = fetchAnswer (serverAddress, currentVersion, cancellation);

    if (! answer.has_value() || answer->trim().isEmpty())
        return false;

    const auto object = parseJsonObject (*answer);

    if (object == nullptr || ! isSuccess (object->getProperty ("success")))
        return false;

    // Comes before the version is read, so an answer that reports success but names no version
    // still has its time recorded.
    recordCheckTime();

    const auto latest = readUpdateInfo (*object);

    if (latest.version.isEmpty())
        return false;

    // Saved before the comparisons, so a version that is not offered, such as a skipped one, is
    // saved too.
    saveLastUpdateInfo (latest.version, latest.url);

    if (! isNewerVersion (latest.version, currentVersion))
        return true;

    if (! manual && latest.version == getSkippedVersion())
        return true;

    offer = latest;
    return true;
}
} // namespace

void runVersionRequest (const juce::String& serverAddress, bool manual, const juce::String& currentVersion,
                        UpdateFoundCallback onUpdateFound, UpdateResultCallback onResult,
                        std::shared_ptr<RequestCancellation> cancellation)
{
    UpdateInfo offer;
    bool success = false;

    try
    {
        success = askVersionService (serverAddress, manual, currentVersion, *cancellation, offer);
    }
    catch (...)
    {
        offer = {};
    }

    const bool available = offer.version.isNotEmpty();

    // A newer version without an address skips this callback, yet onResult still reports it as
    // available.
    if (available && offer.url.isNotEmpty() && onUpdateFound)
        juce::MessageManager::callAsync (
            [onUpdateFound, offer, cancellation]
            {
                // Checked again on the message thread, since a cancellation may come after
                // posting; the captured pointer keeps the object alive until then.
                if (! cancellation->isCancelled())
                    onUpdateFound (offer);
            });

    if (onResult)
        juce::MessageManager::callAsync (
            [onResult, success, available, offer, cancellation]
            {
                if (! cancellation->isCancelled())
                    onResult (success, available, offer);
            });
}
