#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace voxaly {

/// Why a service call gave no usable answer, as a value a caller can act on before any text is
/// shown.
struct ServiceError
{
    enum class Kind {
        /// The service answered with an error status, or with an error in a success's body.
        Refused,
        /// 401 or 410: the session the request carried is not (or no longer) accepted.
        Unauthorized,
        /// A 3xx answer, which is never followed.
        Redirected,
        /// No connection, or it broke before an answer came.
        ConnectionLost,
        /// No answer came in time.
        Timeout,
        /// A success that carries nothing to read.
        BadAnswer,
        /// The request could not be made (a file to upload could not be read, no screen to
        /// show its progress on...).
        NotSent,
    };

    Kind kind = Kind::NotSent;
    /// The HTTP status, when the service answered.
    std::optional<int> status;
    /// The service's own explanation ("message" in the body), or what kept the request from
    /// being answered; may be empty.
    QString message;

    /// An answer came, whatever it said.
    bool answered() const { return status.has_value(); }
};

/// A service call's outcome: the value, or the ServiceError that stood in its way. Shaped like
/// std::expected, which g++ 12 lacks in C++20.
template<typename T> class ServiceResult
{
public:
    /// A call not made yet (QCoro's tasks hold a default-made result until they finish).
    ServiceResult() : m_outcome(std::in_place_index<1>) {}
    ServiceResult(T value) : m_outcome(std::in_place_index<0>, std::move(value)) {}
    ServiceResult(ServiceError error) : m_outcome(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return m_outcome.index() == 0; }
    explicit operator bool() const { return has_value(); }

    const T &value() const & { return std::get<0>(m_outcome); }
    T &value() & { return std::get<0>(m_outcome); }
    T &&value() && { return std::get<0>(std::move(m_outcome)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    const ServiceError &error() const { return std::get<1>(m_outcome); }

    /// The value, or nothing for an error: for code that only asks whether there is one.
    std::optional<T> toOptional() const & { return has_value() ? std::optional<T>(value()) : std::nullopt; }
    std::optional<T> toOptional() &&
    {
        return has_value() ? std::optional<T>(std::move(*this).value()) : std::nullopt;
    }

private:
    std::variant<T, ServiceError> m_outcome;
};

} // namespace voxaly
