/*
 * Rethrows the stored exception to learn its type; only an APIError with status 401 gives true.
 */
#include "model/session_expiry.h"

#include "service/errors.h"

namespace fw {

bool isUnauthorized(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e.status() == 401;
    } catch (...) {
        return false;
    }
}

}  // namespace fw
