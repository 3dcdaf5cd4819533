/*
 * Accepts, reads and answers requests on a worker thread while the test's own thread drives the
 * client. The constructor has the socket listening and the port known before the worker starts, so
 * url() works at once. The two threads share the list of requests under a mutex, with a condition
 * variable that wakes wait_for(), and an atomic flag by which the destructor ends the worker. A 50
 * ms poll comes before accept and recv, so the worker keeps noticing that flag and the time limit.
 */
#pragma once

// An HTTP server on 127.0.0.1 for one test: it takes one connection per
// scripted reply, records each request whole (head and body), answers with
// the reply's status (0: stays silent until the server stops) and gives up
// after a bounded time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class loopback_server_t {
public:
    explicit loopback_server_t(std::vector<int> replies, std::string body = "ok") : replies(std::move(replies)), body(std::move(body))
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 8);
        // The address was bound with port zero, so the kernel picked a free one; getsockname reads
        // it back. Servers that exist at the same time therefore get different ports.
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
    }
    ~loopback_server_t()
    {
        // The flag must come before the join, or the worker could run on to its time limit. The
        // listener is closed last because the worker polls it until it ends.
        stopping = true;
        worker.join();
        ::close(listener);
    }

    std::string url(const char* path = "/velmox/feedback.php") const
    {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    std::vector<std::string> requests()
    {
        std::lock_guard hold(lock);
        return received;
    }
    bool wait_for(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        // Returns at once if count requests are already there, and false if the limit passes
        // first.
        std::unique_lock hold(lock);
        return arrived.wait_for(hold, limit, [&] { return received.size() >= count; });
    }

    uint16_t port = 0;

private:
    // Runs from the start of serve() for all replies together, not for each connection.
    static constexpr auto time_limit = std::chrono::seconds(20);

    bool readable(int socket)
    {
        pollfd entry{socket, POLLIN, 0};
        return ::poll(&entry, 1, 50) > 0;
    }
    void serve()
    {
        const auto start = std::chrono::steady_clock::now();
        auto expired = [&] { return stopping || std::chrono::steady_clock::now() - start > time_limit; };
        for (int reply : replies) {
            while (!expired() && !readable(listener)) {
            }
            if (expired())
                return;
            int connection = ::accept(listener, nullptr, nullptr);
            std::string request = read_request(connection, expired);
            {
                // Recorded before the answer goes out, so a client that has its reply finds its
                // request in requests().
                std::lock_guard hold(lock);
                received.push_back(request);
            }
            arrived.notify_all();
            if (reply == 0) {
                // Silent until the client gives up.
                char byte = 0;
                while (!expired())
                    if (readable(connection) && ::recv(connection, &byte, 1, 0) <= 0)
                        break;
            } else {
                std::string answer = "HTTP/1.1 " + std::to_string(reply) + " Test\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                // A client that hung up early would otherwise raise SIGPIPE and end the whole test
                // process.
                [[maybe_unused]] ssize_t sent = ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            ::close(connection);
        }
    }
    template <typename expired_t>
    std::string read_request(int connection, expired_t& expired)
    {
        std::string text;
        // The largest size_t keeps the loop reading until the head is complete. With "POST /
        // HTTP/1.1", "Content-Length: 5" and the body "hello", the blank line is found at 34, so
        // wanted becomes 34 + 4 + 5 = 43 bytes.
        size_t wanted = std::string::npos;
        while (!expired() && text.size() < wanted) {
            if (!readable(connection))
                continue;
            char chunk[4096];
            ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            text.append(chunk, static_cast<size_t>(got));
            size_t head_end = text.find("\r\n\r\n");
            if (head_end != std::string::npos && wanted == std::string::npos) {
                // A field name found after the head belongs to the body and is not counted;
                // without the field the body length is zero.
                size_t field = text.find("Content-Length: ");
                size_t length = field != std::string::npos && field < head_end ? std::strtoul(text.c_str() + field + 16, nullptr, 10) : 0;
                wanted = head_end + 4 + length;
            }
        }
        return text;
    }

    std::vector<int> replies;
    std::string body;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> received;
    std::thread worker;
};
