#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A recorded response of the fixtures folder.
inline std::string fixture(const char* name)
{
    QFile file(QStringLiteral(GEOCODER_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

// An HTTP server on the loopback interface that answers geocoding searches through a handler
// the test gives, and records what it was asked.
class LoopbackGeocodingServer {
public:
    struct Received {
        std::string path;
        std::multimap<std::string, std::string> parameters;
        std::string userAgent;
        std::chrono::steady_clock::time_point at;

        std::string parameter(const std::string& name) const
        {
            const auto found = parameters.find(name);
            return found == parameters.end() ? std::string() : found->second;
        }
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackGeocodingServer()
    {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                received_.push_back({ request.path, { request.params.begin(), request.params.end() },
                    request.get_header_value("User-Agent"), std::chrono::steady_clock::now() });
                handler = handler_;
            }
            handler(request, response);
        });
        port_ = server_.bind_to_any_port("127.0.0.1"); // listens from here on
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) { // a stop before the accept loop runs would go unnoticed
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~LoopbackGeocodingServer()
    {
        server_.stop();
        thread_.join();
    }

    void answer(Handler handler)
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    // Every request is answered with this status and body.
    void answerWith(int status, const std::string& body)
    {
        answer([status, body](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, "application/json; charset=UTF-8");
        });
    }

    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
    }
    QString nominatimUrl() const { return url("/search"); }
    QString googleUrl() const { return url("/maps/api/geocode/json"); }

    std::vector<Received> received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    Handler handler_ = [](const httplib::Request&, httplib::Response& response) { response.status = 404; };
    std::vector<Received> received_;
};

// Collects answers that arrive on other threads.
template <typename Answer>
class AnswerBox {
public:
    void put(Answer answer)
    {
        {
            std::lock_guard lock(mutex_);
            answers_.push_back(std::move(answer));
        }
        arrived_.notify_all();
    }

    // The answers once there are at least count of them, or whatever came within the time.
    std::vector<Answer> waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, timeout, [&] { return answers_.size() >= count; });
        return answers_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Answer> answers_;
};

// An address where nothing listens.
inline QString unreachableUrl()
{
    return QStringLiteral("http://127.0.0.1:1/search");
}
