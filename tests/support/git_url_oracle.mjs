// Prints, as one JSON array, what npm's git-url-parse reads from each address given as an
// argument: its source host, owner, name and organisation (null where it defines none or fails).
import gitUrlParse from 'git-url-parse';

const out = process.argv.slice(2).map((address) => {
  try {
    const parsed = gitUrlParse(address);
    return { source: parsed.source, owner: parsed.owner || null, name: parsed.name || null,
             organization: parsed.organization || null };
  } catch {
    return null;
  }
});
process.stdout.write(JSON.stringify(out));
