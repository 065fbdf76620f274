#pragma once

#include "Core/CoreTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The answer of an HTTP server to one request: status code, headers in the order received and the
// body as bytes. A request that got no answer (no connection, time-out) has no response object.
class IHttpResponse
{
public:
	virtual ~IHttpResponse() = default;

	virtual int32 GetResponseCode() const = 0;
	virtual const std::string& GetURL() const = 0;
	// The first header of that name (names compare without regard to case); "" when absent.
	virtual std::string GetHeader(std::string_view Name) const = 0;
	// "Name: Value" for every header, in the order received.
	virtual std::vector<std::string> GetAllHeaders() const = 0;
	virtual const std::string& GetContentAsString() const = 0;
	virtual const std::vector<std::pair<std::string, std::string>>& GetHeaderPairs() const = 0;
};

using FHttpResponsePtr = std::shared_ptr<IHttpResponse>;
