/*
 * Serves one connection at a time on the server's own thread: run accepts a client, and serve
 * reads and records its request, asks the handler for a reply and writes it in the way its kind
 * demands. The request list is shared with the calling threads, so both sides take requestsLock.
 * The handler runs on the server's thread, so whatever it reads must already exist when the server
 * is constructed.
 */
#include "update/TestVersionServer.h"

#include <csignal>
#include <stdexcept>

namespace
{
// "GET /check HTTP/1.1" gives the method "GET" and the path "/check". A StringArray returns an
// empty string for an index out of range, so an empty head gives an empty request.
TestVersionServer::Request parseRequest (const juce::String& head)
{
    const auto lines = juce::StringArray::fromLines (head);
    const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");

    TestVersionServer::Request request{requestLine[0], requestLine[1], {}};

    // Header names ignore case. Repeated headers are all kept, so a test can see a duplicate.
    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase ("User-Agent"))
            request.userAgents.add (lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    return request;
}

juce::String readRequestHead (juce::StreamingSocket& socket)
{
    juce::MemoryOutputStream head;
    char buffer[1024];

    while (head.getDataSize() < 16384 && !head.toString().contains ("\r\n\r\n"))
    {
        // Only 1 means readable; a timeout or an error ends the head with what has arrived so far.
        if (socket.waitUntilReady (true, 2000) != 1)
            break;

        const auto bytesRead = socket.read (buffer, (int)sizeof (buffer), false);

        if (bytesRead <= 0)
            break;

        head.write (buffer, (size_t)bytesRead);
    }
    return head.toString().upToFirstOccurrenceOf ("\r\n\r\n", false, false);
}
} // namespace

TestVersionServer::TestVersionServer (Handler handlerToUse)
    : juce::Thread ("Test version service"), handler (std::move (handlerToUse))
{
    // The endless reply writes until the client hangs up; that must end the
    // write, not the test program.
    std::signal (SIGPIPE, SIG_IGN);

    // Port 0 lets the system choose a free port, which getAddress reads back.
    if (!listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("the test server cannot listen on 127.0.0.1");

    startThread();
}

TestVersionServer::~TestVersionServer()
{
    // The thread goes first because run still uses the listener; an idle run sees the exit flag
    // within about 50 ms.
    stopThread (10000);
    listener.close();
}

juce::String TestVersionServer::getAddress() const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort());
}

std::vector<TestVersionServer::Request> TestVersionServer::getRequests() const
{
    const std::scoped_lock lock (requestsLock);
    return requests;
}

std::string TestVersionServer::padded (const std::string& json, size_t totalBytes)
{
    // totalBytes must be at least json.size(), since the difference is unsigned: 40 bytes padded
    // to 100 get 60 blanks.
    return json + std::string (totalBytes - json.size(), ' ');
}

void TestVersionServer::run()
{
    while (!threadShouldExit())
        if (listener.waitUntilReady (true, 50) == 1)
            if (std::unique_ptr<juce::StreamingSocket> client{listener.waitForNextConnection()})
                serve (std::move (client));
}

void TestVersionServer::serve (std::unique_ptr<juce::StreamingSocket> client)
{
    const auto request = parseRequest (readRequestHead (*client));
    {
        // Recorded before the handler runs, so a client holding its reply finds its request
        // listed.
        const std::scoped_lock lock (requestsLock);
        requests.push_back (request);
    }

    const auto reply = handler (request);

    if (reply.kind == Reply::Kind::never)
    {
        // Ownership moves here because destroying the socket on return would close the connection.
        silentClients.push_back (std::move (client));
        return;
    }

    juce::String head;
    head << "HTTP/1.1 " << reply.status << " Scripted\r\nConnection: close\r\nContent-Type: application/json\r\n";

    if (reply.location.isNotEmpty())
        head << "Location: " << reply.location << "\r\n";

    if (reply.kind != Reply::Kind::endless)
        head << "Content-Length: " << (int)reply.body.size() << "\r\n";

    if (!writeAll (*client, (head + "\r\n").toStdString()))
        return;

    if (reply.kind == Reply::Kind::answer)
    {
        writeAll (*client, reply.body);
        return;
    }

    if (reply.kind == Reply::Kind::trickle)
    {
        for (const auto byte : reply.body)
        {
            if (threadShouldExit())
                return;

            juce::Thread::sleep (5);
            if (!writeAll (*client, std::string (1, byte)))
            {
                ++hangUps;
                return;
            }
        }
        return;
    }

    // Stops when the client hangs up; the cap only guards against a client
    // that reads everything.
    const std::string blanks (16384, ' ');
    for (int written = 0; written < 4096 && !threadShouldExit(); ++written)
        if (!writeAll (*client, blanks))
            return;
}

bool TestVersionServer::writeAll (juce::StreamingSocket& socket, const std::string& bytes)
{
    const auto* data = bytes.data();
    auto remaining = (int)bytes.size();

    while (remaining > 0)
    {
        // A write may take fewer bytes than offered, so the loop advances by what was taken.
        const auto written = socket.write (data, remaining);

        if (written <= 0)
            return false;

        data += written;
        remaining -= written;
    }
    return true;
}
