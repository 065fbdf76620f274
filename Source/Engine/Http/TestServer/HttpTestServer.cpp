#include "Http/TestServer/HttpTestServer.h"

#include "Core/Str.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>

namespace
{
std::string FindHeader(const FHttpTestServer::FHeaderList& Headers, std::string_view Name)
{
	for (const auto& [Key, Value] : Headers)
	{
		if (Str::Equals(Key, Name))
		{
			return Value;
		}
	}
	return std::string();
}

// The certificate in PEM form, as a client's certificate authority file holds it.
std::string ToPem(X509* Certificate)
{
	BIO* Memory = BIO_new(BIO_s_mem());
	std::string Pem;
	if (Memory && PEM_write_bio_X509(Memory, Certificate) == 1)
	{
		char* Data = nullptr;
		const long Size = BIO_get_mem_data(Memory, &Data);
		Pem.assign(Data, static_cast<size_t>(Size));
	}
	BIO_free(Memory);
	return Pem;
}

// A throw-away certificate for 127.0.0.1 (its subject and its alternative name), signed by its
// own key; OutPem receives it.
std::unique_ptr<httplib::Server> MakeTlsServer(std::string& OutPem)
{
	EVP_PKEY* Key = EVP_EC_gen("P-256");
	X509* Certificate = X509_new();
	if (!Key || !Certificate)
	{
		EVP_PKEY_free(Key);
		X509_free(Certificate);
		return nullptr;
	}
	X509_set_version(Certificate, 2);
	ASN1_INTEGER_set(X509_get_serialNumber(Certificate), 1);
	X509_gmtime_adj(X509_getm_notBefore(Certificate), -3600);
	X509_gmtime_adj(X509_getm_notAfter(Certificate), 24 * 3600);
	X509_set_pubkey(Certificate, Key);
	X509_NAME* Name = X509_get_subject_name(Certificate);
	X509_NAME_add_entry_by_txt(
		Name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
	X509_set_issuer_name(Certificate, Name);
	X509V3_CTX Context;
	X509V3_set_ctx_nodb(&Context);
	X509V3_set_ctx(&Context, Certificate, Certificate, nullptr, nullptr, 0);
	const std::pair<int, const char*> Extensions[] = {
		{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "CA:TRUE"}};
	for (const auto& [Nid, Value] : Extensions)
	{
		if (X509_EXTENSION* Extension = X509V3_EXT_nconf_nid(nullptr, &Context, Nid, Value))
		{
			X509_add_ext(Certificate, Extension, -1);
			X509_EXTENSION_free(Extension);
		}
	}
	std::unique_ptr<httplib::Server> Server;
	if (X509_sign(Certificate, Key, EVP_sha256()) > 0)
	{
		OutPem = ToPem(Certificate);
		// The server's TLS context keeps its own references.
		Server = std::make_unique<httplib::SSLServer>(Certificate, Key);
	}
	X509_free(Certificate);
	EVP_PKEY_free(Key);
	return Server;
}
} // namespace

std::string FHttpTestServer::FRequest::GetHeader(std::string_view Name) const
{
	return FindHeader(Headers, Name);
}

bool FHttpTestServer::FRequest::HasHeader(std::string_view Name) const
{
	return std::any_of(
		Headers.begin(), Headers.end(), [Name](const auto& Header) { return Str::Equals(Header.first, Name); });
}

FHttpTestServer::FHttpTestServer() = default;

FHttpTestServer::~FHttpTestServer()
{
	Stop();
}

void FHttpTestServer::SetHandler(FHandler InHandler)
{
	Handler = std::move(InHandler);
}

bool FHttpTestServer::Start(bool bSelfSignedTls)
{
	if (Server)
	{
		return false;
	}
	CertificatePem.clear();
	Server = bSelfSignedTls ? MakeTlsServer(CertificatePem) : std::make_unique<httplib::Server>();
	if (!Server || !Server->is_valid())
	{
		Server.reset();
		return false;
	}
	bTls = bSelfSignedTls;
	{
		std::lock_guard Lock(Mutex);
		bStopping = false;
	}
	// One request per connection, so that Stop never waits on an idle kept-alive connection.
	Server->set_keep_alive_max_count(1);

	const auto Route = [this](const httplib::Request& In, httplib::Response& Out)
	{
		FRequest Request;
		Request.Method = In.method;
		Request.Path = In.path;
		Request.Body = In.body;
		for (const auto& [Key, Value] : In.headers)
		{
			Request.Headers.emplace_back(Key, Value);
		}
		{
			std::lock_guard Lock(Mutex);
			Received.push_back(Request);
		}
		FResponse Response;
		Response.Status = 404;
		Response.ContentType = "text/plain";
		if (Handler)
		{
			Response = Handler(Request);
		}
		if (Response.DelayMs > 0)
		{
			std::unique_lock Lock(Mutex);
			StopSignal.wait_for(
				Lock, std::chrono::milliseconds(std::min(Response.DelayMs, 30000)), [this] { return bStopping; });
		}
		Out.status = Response.Status;
		for (const auto& [Key, Value] : Response.Headers)
		{
			Out.set_header(Key, Value);
		}
		if (!Response.bChunked)
		{
			Out.set_content(Response.Body, Response.ContentType.c_str());
			return;
		}
		Out.set_chunked_content_provider(Response.ContentType,
			[Body = std::move(Response.Body)](size_t Offset, httplib::DataSink& Sink)
			{
				constexpr size_t ChunkBytes = 64 * 1024;
				if (Offset < Body.size() &&
					!Sink.write(Body.data() + Offset, std::min(ChunkBytes, Body.size() - Offset)))
				{
					return false;
				}
				if (Offset + ChunkBytes >= Body.size())
				{
					Sink.done();
				}
				return true;
			});
	};
	Server->Get(".*", Route);
	Server->Post(".*", Route);
	Server->Put(".*", Route);
	Server->Patch(".*", Route);
	Server->Delete(".*", Route);
	Server->Options(".*", Route);

	Port = Server->bind_to_any_port("127.0.0.1");
	if (Port <= 0)
	{
		Server.reset();
		Port = 0;
		return false;
	}
	// The socket listens from here on; the thread accepts. Stop only reaches a server whose loop
	// runs, so Start waits for it.
	Thread = std::thread([this] { Server->listen_after_bind(); });
	for (int32 Attempt = 0; Attempt < 5000 && !Server->is_running(); ++Attempt)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

void FHttpTestServer::Stop()
{
	if (!Server)
	{
		return;
	}
	{
		std::lock_guard Lock(Mutex);
		bStopping = true;
	}
	StopSignal.notify_all();
	Server->stop();
	if (Thread.joinable())
	{
		Thread.join();
	}
	Server.reset();
	Port = 0;
}

std::string FHttpTestServer::GetBaseUrl() const
{
	return std::string(bTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port);
}

std::vector<FHttpTestServer::FRequest> FHttpTestServer::GetRequests() const
{
	std::lock_guard Lock(Mutex);
	return Received;
}
