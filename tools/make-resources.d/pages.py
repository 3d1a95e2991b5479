"""The local pages the terms and consent scene shows in its web views:
our own short texts. Their links go to web addresses, which the scene hands
to the browser (it opens only http and https addresses); the answers are the
scene's own buttons, below the page."""
import os

STYLE = """<style>
body { font-family: sans-serif; color: #4d4d4d; margin: 0; padding: 12px;
       background: transparent; font-size: 15px; line-height: 1.4; }
h2 { font-size: 17px; margin: 14px 0 6px; }
a { color: #c80c0c; }
li { margin: 4px 0; }
</style>"""

PAGES = {
    "terms.html": ("Terms of Use", """
<h2>1. The game</h2>
<p>Vantorel is a music quiz played for fun. Coins and hints have no value
outside the game.</p>
<h2>2. Your account</h2>
<p>You may play as a guest or sign in. Keep your sign-in to yourself; you are
responsible for what is done with it.</p>
<h2>3. Your data</h2>
<p>We keep the progress and settings the game needs to run. Read how we use
them in the <a href="https://vantorel.example/privacy">privacy policy</a>.</p>
<h2>4. Fair play</h2>
<p>Do not tamper with the game or its servers. We may close accounts that
do.</p>
<h2>5. Changes</h2>
<p>When these terms change, the game asks you to agree again before you
play.</p>
"""),
    "privacy.html": ("Privacy Policy", """
<p>The game stores your progress, coins and settings on this device. When you
sign in, your account name is kept with them.</p>
<p>With your consent, advertising partners may receive a device identifier
to show you personalised advertisements. You can withdraw consent at any
time in the game's Data Settings.</p>
<p>Questions: <a href="https://vantorel.example/contact">vantorel.example/contact</a>.</p>
"""),
    "consent.html": ("Advertising Partners", """
<p>These partners may show advertisements in the game:</p>
<ul>
<li><a href="https://ads-one.example/privacy">Ads One</a> &ndash; banner and video advertisements</li>
<li><a href="https://measure.example/privacy">Measure</a> &ndash; advertisement measurement</li>
<li><a href="https://rewarded.example/privacy">Rewarded</a> &ndash; rewarded videos</li>
</ul>
<p>Each link opens the partner's own privacy policy in your browser.</p>
"""),
}


def make(res):
    out = os.path.join(res, "pages")
    os.makedirs(out, exist_ok=True)
    for name, (title, body) in sorted(PAGES.items()):
        html = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                "<meta name=\"viewport\" content=\"width=device-width\">\n"
                "<title>%s</title>\n%s\n</head><body>\n<h1 style=\"display:none\">%s</h1>%s</body></html>\n"
                % (title, STYLE, title, body))
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(html)
