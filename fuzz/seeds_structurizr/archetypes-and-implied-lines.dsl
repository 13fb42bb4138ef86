# A blog written with archetypes of the author's: applications and stores that extend containers,
# several messages between one pair of containers, and tags on both.
workspace "Blog" {
    !identifiers hierarchical
    model {
        archetypes {
            app = container {
                technology "Node.js"
                tag "Application"
            }
            store = container {
                technology "PostgreSQL"
                tag "Database"
            }
            api = container {
                tag "API"
            }
        }
        writer = person "Writer" "Writes posts."
        blog = softwareSystem "Blog" {
            web = app "Web App" "Shows posts."
            posts = api "Posts API" "Serves posts."
            db = store "Posts Database" "Holds posts."
            cache = container "Cache" "Keeps hot posts." "Redis" {
                tags "Database"
            }
            web -> posts "Reads posts from" "HTTPS"
            posts -> db "Write"
            posts -> db "Update"
            posts -> db "Read Post"
            posts -> cache "Reads from"
        }
        writer -> blog.web "Writes with"
    }
    views {
        systemContext blog "Context" {
            include *
        }
        container blog "Containers" {
            include *
        }
    }
}
