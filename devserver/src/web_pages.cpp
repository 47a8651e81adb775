#include "web_pages.h"

#include "format_catalogue.h"
#include "util.h"

#include <array>

namespace devserver {

namespace {

std::string page(const std::string &title, const std::string &body)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           htmlEscape(title) +
           "</title><style>"
           "body{font-family:system-ui,sans-serif;max-width:34rem;margin:3rem auto;padding:0 "
           "1rem;color:#1c1c1e}"
           "h1{font-size:1.6rem}label{display:block;margin:.8rem 0 .2rem}"
           "input,select{width:100%;padding:.5rem;font-size:1rem;box-sizing:border-box}"
           "button{margin-top:1.2rem;padding:.6rem 1.4rem;font-size:1rem;background:#E5484D;color:#fff;"
           "border:0;border-radius:.4rem}.error{color:#b00020}.muted{color:#6e6e73;font-size:.9rem}"
           "details{margin-top:1rem}img.avatar{width:96px;height:96px;border-radius:50%}"
           "</style></head><body>\n" +
           body + "\n</body></html>\n";
}

} // namespace

std::string indexPage()
{
    return page("Voxaly development service",
                "<h1>Voxaly development service</h1>"
                "<ul><li><a href=\"/app/?platform=desktop\">Web application sign-in</a></li>"
                "<li><a href=\"/site\">Website</a></li></ul>"
                "<p class=\"muted\">The REST API is under <code>/v1/</code>.</p>");
}

std::string signInPage(const std::string &platform, const std::string &state, const std::string &error,
                       const std::string &name, const std::string &email)
{
    std::string formats = "<option value=\"\">Catalogue default (" +
                          htmlEscape(FormatCatalogue::defaultFormat().title) +
                          ")</option><option value=\"none\">No default format</option>";
    for (const auto &format : FormatCatalogue::all())
        formats += "<option value=\"" + format.id + "\">" + htmlEscape(format.title) + "</option>";

    std::string body = "<h1>Sign in</h1>";
    if (!error.empty())
        body += "<p class=\"error\">" + htmlEscape(error) + "</p>";
    body += "<p class=\"muted\">A local account on this development service: no password needed.</p>"
            "<form method=\"post\" action=\"/app/login\">"
            "<input type=\"hidden\" name=\"platform\" value=\"" +
            htmlEscape(platform) + "\">" +
            (state.empty() ? std::string()
                           : "<input type=\"hidden\" name=\"state\" value=\"" + htmlEscape(state) + "\">") +
            "<label for=\"name\">Name</label><input id=\"name\" name=\"name\" required value=\"" +
            htmlEscape(name) +
            "\">"
            "<label for=\"email\">E-mail</label><input id=\"email\" name=\"email\" type=\"email\" required "
            "value=\"" +
            htmlEscape(email) +
            "\">"
            "<details><summary>Profile options</summary>"
            "<label for=\"defaultPrompt\">Default format</label><select id=\"defaultPrompt\" "
            "name=\"defaultPrompt\">" +
            formats +
            "</select>"
            "<label for=\"pic\">Profile picture</label><select id=\"pic\" name=\"pic\">"
            "<option value=\"\">Keep</option><option value=\"yes\">Initials avatar</option>"
            "<option value=\"none\">None</option></select></details>"
            "<button type=\"submit\">Continue</button></form>";
    return page("Sign in", body);
}

std::string settingsPage(const UserRecord &user, const std::string &avatarUrl)
{
    const FormatDefinition *format = FormatCatalogue::find(user.defaultPromptId);
    std::string body = "<h1>Profile settings</h1>";
    if (!avatarUrl.empty())
        body += "<img class=\"avatar\" alt=\"\" src=\"" + htmlEscape(avatarUrl) + "\">";
    body += "<p><strong>" + htmlEscape(user.name) + "</strong><br>" + htmlEscape(user.email) + "</p>";
    body += "<p>Default format: " + htmlEscape(format ? format->title : std::string("none")) + "</p>";
    body += "<p>Summary language: English (United States)</p><p>AI model: Local rules</p>";
    body += "<p class=\"muted\">Sign in again with other profile options to change them.</p>";
    return page("Profile settings", body);
}

std::string sessionMissingPage()
{
    return page("Session not found", "<h1>Session not found</h1><p>This link needs a valid session. "
                                     "<a href=\"/app/?platform=desktop\">Sign in</a> again.</p>");
}

std::string siteHomePage()
{
    return page("Voxaly", "<h1>Voxaly</h1><p>Speak your thoughts; get notes, summaries and lists.</p>"
                          "<p><a href=\"/site/contact-us\">Contact us</a></p>");
}

std::string contactPage()
{
    return page("Contact us", "<h1>Contact us</h1><p>Questions or feedback? Write to "
                              "<a href=\"mailto:support@localhost\">support@localhost</a>.</p>"
                              "<p class=\"muted\">This page belongs to the local development service.</p>");
}

std::string notFoundPage()
{
    return page("Not found", "<h1>Not found</h1><p><a href=\"/\">Start page</a></p>");
}

std::string avatarSvg(const std::string &name, const std::string &id)
{
    static constexpr std::array<const char *, 6> colours{"#E5484D", "#3E63DD", "#30A46C",
                                                         "#F76B15", "#8E4EC6", "#12A594"};
    std::size_t hash = 0;
    for (char c : id)
        hash = hash * 31 + static_cast<unsigned char>(c);
    std::string initials;
    for (const auto &word : splitWords(name)) {
        const char c = word.front();
        if (initials.size() < 2 &&
            ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            initials.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    if (initials.empty())
        initials = "?";
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 128 128\" width=\"128\" "
                       "height=\"128\"><circle cx=\"64\" cy=\"64\" r=\"64\" fill=\"") +
           colours[hash % colours.size()] +
           "\"/><text x=\"64\" y=\"64\" dy=\".35em\" text-anchor=\"middle\" font-family=\"sans-serif\" "
           "font-size=\"52\" font-weight=\"600\" fill=\"#ffffff\">" +
           initials + "</text></svg>\n";
}

} // namespace devserver
